// HostSession: the stand-in host's life with its module: settings, the project window,
// loading the module, the notices it sends, and an orderly quit.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include "app/ModuleLoader.h"

class SonavelProject;

class HostSession : public wxEvtHandler {
  public:
    struct Options {
        wxString modulePath;     // empty: the first found in ModuleSearchFolders
        wxString configPath;     // empty: the user's configuration folder
        wxString nyquistPath;    // empty: the setting, else `ny` from PATH
        wxString audioPath;      // a sound file the project starts with; empty: none
        bool showErrors = true;  // load failures also in a message box
    };

    HostSession() = default;
    ~HostSession() override;

    // Opens the settings, builds the project window and its menus, loads the module and
    // tells it the menus are ready (code 4), and reads the starting sound file. A module or
    // sound file that cannot be loaded is reported; the host goes on without it. Returns the
    // project window (shown).
    SonavelProject* Start(const Options& options);

    // After the main loop: flushes and closes the settings. The caller deletes the toolkit's
    // pending windows first, so that what their destructors write is kept.
    void Finish();

    SonavelProject* Project() const { return mProject; }
    const ModuleLoader& Module() const { return mModule; }
    const wxString& LoadError() const { return mLoadError; }
    const wxString& AudioError() const { return mAudioError; }

  private:
    void OnProjectClose(wxCloseEvent& event);
    void OnProjectIdle(wxIdleEvent& event);
    void OnExitCommand(wxCommandEvent& event);

    SonavelProject* mProject = nullptr;
    ModuleLoader mModule;
    wxString mLoadError;
    wxString mAudioError;
    bool mQuitAfterRuns = false;
};
