/*
 * Holds the program's one wxFileConfig in gPrefs: InitPreferences closes any earlier store,
 * creates the file's folder when missing and opens the file, and FinishPreferences writes it out
 * and deletes it.
 */
#include "host/Prefs.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

wxFileConfig* gPrefs = nullptr;

wxString DefaultPreferencesPath() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(paths.GetUserConfigDir(), "sonavel.cfg");
    file.AppendDir("sonavel");
    return file.GetFullPath();
}

void InitPreferences(const wxString& path) {
    // Calling Init a second time flushes and drops the earlier store instead of leaking it.
    FinishPreferences();
    const wxFileName file(path.empty() ? DefaultPreferencesPath() : path);
    if (!file.DirExists()) {
        wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    gPrefs = new wxFileConfig(wxEmptyString, wxEmptyString, file.GetFullPath(), wxEmptyString,
                              wxCONFIG_USE_LOCAL_FILE);
}

void FinishPreferences() {
    if (gPrefs) {
        gPrefs->Flush();
        delete gPrefs;
        gPrefs = nullptr;
    }
}
