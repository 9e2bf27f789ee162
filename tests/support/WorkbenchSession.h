// The stand-in host running the built module, with the workbench opened from the host's menu
// the way a user opens it: for tests of what the two do together (quitting, what assistive
// technologies read). Test programs using it define KETTOVA_MODULE and link sonavel-app.
#pragma once

#include <wx/toplevel.h>

#include "app/Demo.h"
#include "app/HostSession.h"
#include "host/Project.h"
#include "tests/support/WxTest.h"

class WorkbenchSessionTest : public WxTest {
  protected:
    // Starts the session and opens the workbench; a failed step fails the test (check
    // HasFatalFailure() after it).
    void StartSession() {
        HostSession::Options options;
        options.modulePath = KETTOVA_MODULE;
        options.configPath = PrefsPath();
        options.showErrors = false;
        mProject = mSession.Start(options);
        ASSERT_TRUE(mSession.Module().IsLoaded()) << mSession.LoadError();
        ASSERT_TRUE(ChooseModuleMenuItem(mSession));
        for (wxWindow* win : wxTopLevelWindows) {
            if (win != mProject && win->IsShown()) {
                mBench = win;
            }
        }
        ASSERT_NE(nullptr, mBench);
    }
    // Closes the project window if it is still there, without the quit question, and ends
    // the session once every window has gone.
    void EndSession() {
        if (mProject && Alive(mProject)) {
            mProject->Close(true);
        }
        WaitFor([] { return wxTopLevelWindows.empty(); });
        mSession.Finish();
    }
    static bool Alive(wxWindow* window) {
        for (wxWindow* win : wxTopLevelWindows) {
            if (win == window && !win->IsBeingDeleted()) {
                return true;
            }
        }
        return false;
    }

    HostSession mSession;
    SonavelProject* mProject = nullptr;
    wxWindow* mBench = nullptr;
};
