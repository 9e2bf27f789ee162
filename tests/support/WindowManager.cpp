#include "WindowManager.h"

#include <signal.h>
#include <sys/wait.h>

#include <wx/utils.h>

#include "WxTest.h"

ScopedWindowManager::ScopedWindowManager() {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    mPid = wxExecute(const_cast<char**>(argv), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER);
    // There is no signal for "managing now"; give it a moment to take the screen.
    WaitFor([] { return false; }, 700);
}

ScopedWindowManager::~ScopedWindowManager() {
    if (mPid > 0) {
        kill(static_cast<pid_t>(mPid), SIGTERM);
        WaitFor([] { return false; }, 200);
    }
}
