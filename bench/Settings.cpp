#include "Settings.h"

#include <wx/fileconf.h>

#include "Prefs.h"

long ReadNumber(const NumberSetting& setting) {
    wxString stored;
    long value = 0;
    if (!gPrefs || !gPrefs->Read(setting.key, &stored)) {
        return setting.defaultValue;
    }
    stored.Trim(true).Trim(false);
    return stored.ToLong(&value) ? value : setting.defaultValue;
}

bool ReadFlag(const NumberSetting& setting) { return ReadNumber(setting) != 0; }

wxString ReadText(const char* key, const wxString& defaultValue) {
    return gPrefs ? gPrefs->Read(key, defaultValue) : defaultValue;
}

void WriteNumber(const char* key, long value) {
    if (gPrefs) {
        gPrefs->Write(key, value);
    }
}

void WriteFlag(const char* key, bool value) {
    if (gPrefs) {
        gPrefs->Write(key, value);
    }
}

void WriteText(const char* key, const wxString& value) {
    if (gPrefs) {
        gPrefs->Write(key, value);
    }
}
