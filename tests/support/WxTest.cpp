/*
 * Implements the harness. WaitFor and Settle turn the toolkit's event loop from test code. WxTest
 * gives each test a temporary folder holding its settings file and state folder, and at teardown
 * destroys windows, closes the settings and removes the folder.
 */
#include "tests/support/WxTest.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "host/Prefs.h"

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // `done` is checked before the deadline, so a condition that already holds returns true even
    // with a timeout of 0. The 2 ms sleep keeps the loop from spinning.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

void Settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void WxTest::SetUp() {
    mTempDir = wxFileName::CreateTempFileName("kettova-test");
    // CreateTempFileName makes a file with a unique name; removing that file frees the name for
    // the folder.
    wxRemoveFile(mTempDir);
    wxFileName::Mkdir(mTempDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Recovery copies of unsaved text go to the test's own folder, never to the user's.
    wxSetEnv("XDG_STATE_HOME", mTempDir + "/state");
    mPrefsPath = wxFileName(mTempDir, "prefs.cfg").GetFullPath();
    InitPreferences(mPrefsPath);
}

void WxTest::TearDown() {
    DestroyAllWindows();
    FinishPreferences();
    wxFileName::Rmdir(mTempDir, wxPATH_RMDIR_RECURSIVE);
}

void WxTest::DestroyAllWindows() {
    Settle();
    for (wxWindow* win : wxTopLevelWindows) {
        win->Destroy();
    }
    // Deletion is deferred to idle time; modeless dialogs may go a round later.
    WaitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    EXPECT_TRUE(wxTopLevelWindows.empty()) << "a top-level window outlived its test";
}

void WxTest::ReopenPrefs() {
    FinishPreferences();
    InitPreferences(mPrefsPath);
}
