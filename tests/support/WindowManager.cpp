#include "tests/support/WindowManager.h"

#include <signal.h>
#include <sys/wait.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "tests/support/WxTest.h"

namespace {

// Whether a window manager maximizes a window now: a probe frame is shown and maximized, and
// must come to fill the screen's width.
bool MaximizesWindows() {
    auto* probe = new wxFrame(nullptr, wxID_ANY, "probe", wxPoint(10, 10), wxSize(200, 150));
    probe->Show();
    WaitFor([probe] { return probe->IsShownOnScreen(); }, 1000);
    probe->Maximize();
    const int width = wxDisplay(0u).GetClientArea().width;
    const bool managed = WaitFor(
        [probe, width] { return probe->IsMaximized() && probe->GetSize().x >= width - 50; }, 1000);
    probe->Destroy();
    Settle();
    return managed;
}

}  // namespace

ScopedWindowManager::ScopedWindowManager() {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    mPid = wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER);
    if (mPid <= 0) {
        return;
    }
    // There is no signal for "managing now", and windows mapped while it is still starting are
    // placed and sized erratically: wait until a probe window is really maximized.
    WaitFor([] { return false; }, 300);
    for (int attempt = 0; attempt < 10 && !MaximizesWindows(); ++attempt) {
    }
    Settle();
}

ScopedWindowManager::~ScopedWindowManager() {
    if (mPid > 0) {
        kill(static_cast<pid_t>(mPid), SIGTERM);
        WaitFor([] { return false; }, 200);
    }
}
