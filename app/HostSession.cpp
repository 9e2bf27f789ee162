#include "app/HostSession.h"

#include <cstdio>

#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "host/AppIcon.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "host/nyquist/NyquistRunFolder.h"

HostSession::~HostSession() = default;

SonavelProject* HostSession::Start(const Options& options) {
    InitPreferences(options.configPath);
    InstallAppIconProvider();
    // What runs of a host that was killed left in the temporary folder.
    NyquistRunFolder::RemoveAbandoned();
    if (!options.nyquistPath.empty()) {
        SetNyquistInterpreter(options.nyquistPath);
    }

    mProject = new SonavelProject("Sonavel");
    SetActiveProject(mProject);
    const wxIcon logo = wxArtProvider::GetIcon("SonavelLogo", wxART_OTHER, wxDefaultSize);
    if (logo.IsOk()) {
        mProject->SetIcon(logo);
    }
    mProject->Bind(wxEVT_CLOSE_WINDOW, &HostSession::OnProjectClose, this);
    mProject->Bind(wxEVT_IDLE, &HostSession::OnProjectIdle, this);
    mProject->Bind(wxEVT_MENU, &HostSession::OnExitCommand, this, wxID_EXIT);

    wxString path = options.modulePath;
    if ((!path.empty() || FindModule(&path, &mLoadError)) && mModule.Load(path, &mLoadError)) {
        mProject->SetStatusText(wxString::Format("Module loaded: Kettova %s", mModule.Version()));
        mModule.Dispatch(ModuleNoticeMenusReady);
    } else {
        fprintf(stderr, "sonavel: %s\n", static_cast<const char*>(mLoadError.utf8_str()));
        mProject->SetStatusText(mLoadError);
        if (options.showErrors) {
            wxMessageBox(mLoadError, "Sonavel", wxOK | wxICON_ERROR, mProject);
        }
    }
    // Shown before the sound file is read: a long read shows its progress over the window.
    mProject->Show();
    if (!options.audioPath.empty()) {
        if (mProject->ImportAudio(options.audioPath, &mAudioError)) {
            // The project starts with the file: there is nothing before it to go back to.
            mProject->StartWithClip(mProject->GetClip());
        } else {
            fprintf(stderr, "sonavel: %s\n", static_cast<const char*>(mAudioError.utf8_str()));
            mProject->SetStatusText(mAudioError);
            if (options.showErrors) {
                wxMessageBox(mAudioError, "Sonavel", wxOK | wxICON_ERROR, mProject);
            }
        }
    }
    return mProject;
}

void HostSession::Finish() {
    FinishPreferences();
}

void HostSession::OnExitCommand(wxCommandEvent&) {
    mProject->Close(false);
}

void HostSession::OnProjectClose(wxCloseEvent& event) {
    // A run is applied inside a nested event loop further down the stack: stop it, let it
    // return, then quit. The module never hears of the shutdown during a run.
    if (mProject->GetRunningEffects() > 0) {
        mProject->StopRunningEffects();
        mQuitAfterRuns = true;
        if (event.CanVeto()) {
            event.Veto();
        }
        return;
    }
    // Every other window may still hold work (an unsaved script): each is asked to close
    // and can refuse, which cancels the quit.
    if (event.CanVeto()) {
        wxWindowList others;
        for (wxWindow* win : wxTopLevelWindows) {
            if (win != mProject && !win->IsBeingDeleted()) {
                others.push_back(win);
            }
        }
        for (wxWindow* win : others) {
            if (!win->Close(false)) {
                event.Veto();
                return;
            }
        }
    }
    mModule.Dispatch(ModuleNoticeShutdown);
    SetActiveProject(nullptr);
    mProject->Destroy();
}

void HostSession::OnProjectIdle(wxIdleEvent& event) {
    event.Skip();
    if (mQuitAfterRuns && mProject->GetRunningEffects() == 0) {
        mQuitAfterRuns = false;
        mProject->Close(false);
    }
}
