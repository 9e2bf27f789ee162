#include "bench/Settings.h"

#include <wx/fileconf.h>
#include <wx/font.h>
#include <wx/settings.h>

#include "host/Prefs.h"

namespace {

long ReadWholeNumber(const char* key, long defaultValue) {
    wxString stored;
    long value = 0;
    if (!gPrefs || !gPrefs->Read(key, &stored)) {
        return defaultValue;
    }
    stored.Trim(true).Trim(false);
    return stored.ToLong(&value) ? value : defaultValue;
}

}  // namespace

bool Read(const FlagSetting& setting) {
    return ReadWholeNumber(setting.key, setting.defaultValue ? 1 : 0) != 0;
}

long Read(const NumberSetting& setting) {
    return ReadWholeNumber(setting.key, setting.defaultValue);
}

wxString Read(const TextSetting& setting) {
    const wxString fallback = wxString::FromUTF8(setting.defaultValue);
    return gPrefs ? gPrefs->Read(setting.key, fallback) : fallback;
}

// A stored description that the toolkit cannot turn into a usable font falls back to the
// system font, so that no text control is ever given an invalid font.
wxFont Read(const FontSetting& setting) {
    const wxFont systemFont = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    wxFont font = systemFont;
    const wxString fallback = systemFont.GetNativeFontInfoDesc();
    font.SetNativeFontInfo(gPrefs ? gPrefs->Read(setting.key, fallback) : fallback);
    if (!font.IsOk() || font.GetPointSize() < 1 || font.GetPointSize() > 1000) {
        font = systemFont;
    }
    font.SetEncoding(wxFONTENCODING_SYSTEM);
    return font;
}

void Write(const FlagSetting& setting, bool value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const NumberSetting& setting, long value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const TextSetting& setting, const wxString& value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const FontSetting& setting, const wxFont& value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value.GetNativeFontInfoDesc());
    }
}
