// GUI test harness: the toolkit is started once per test program under Xvfb; every toolkit
// assertion becomes a test failure; each test gets a fresh settings file as gPrefs.
#pragma once

#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <wx/string.h>

class wxWindow;

// Turns the toolkit's event loop until `done` holds or `timeoutMs` has passed; returns
// whether `done` held.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000);
// Lets pending events, idle handlers and pending deletions run.
void Settle(int rounds = 3);

// A fixture with a fresh settings file and no leftover windows.
class WxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Destroys every top-level window now (tests must leave none behind).
    static void DestroyAllWindows();
    // Drops gPrefs and opens the same file again, as a new start of the host would.
    void ReopenPrefs();
    wxString PrefsPath() const { return mPrefsPath; }
    // A folder of this test's own, removed at the end.
    wxString TempDir() const { return mTempDir; }

  private:
    wxString mTempDir;
    wxString mPrefsPath;
};
