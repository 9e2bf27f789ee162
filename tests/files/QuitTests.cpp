// Quitting the stand-in host with the built module loaded: an unsaved script is asked about
// before the module hears of the shutdown, and a No keeps everything.
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "bench/CommandIds.h"
#include "tests/files/NativeDialogs.h"
#include "tests/files/NoStrayDialogs.h"
#include "tests/support/Dialogs.h"
#include "tests/support/WorkbenchSession.h"

namespace {

const char kQuestion[] = "Code has been modified.  Are you sure?";

class QuitTest : public WorkbenchSessionTest {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        mGuard.Register();
        StartSession();
        if (HasFatalFailure()) {
            return;
        }
        mScript = dynamic_cast<wxTextCtrl*>(mBench->FindWindow(IDC_SCRIPT_TEXT));
        ASSERT_NE(nullptr, mScript);
    }
    void TearDown() override {
        EndSession();
        mGuard.Unregister();
        WxTest::TearDown();
    }
    // Asks the host to quit as its Exit command and its close box do.
    void Quit() { mProject->Close(false); }
    bool QuitDone() {
        return WaitFor([] { return wxTopLevelWindows.empty(); });
    }

    NoStrayDialogs mGuard;
    wxTextCtrl* mScript = nullptr;
};

TEST_F(QuitTest, AnUnsavedScriptIsAskedAboutAndNoCancelsTheQuit) {
    mScript->SetValue("(unsaved work)");
    ASSERT_TRUE(mScript->IsModified());

    wxTEST_DIALOG(Quit(), ExpectMessage(kQuestion, "Warning", wxID_NO, wxYES_NO | wxICON_QUESTION));
    Settle();
    EXPECT_TRUE(Alive(mProject));
    EXPECT_TRUE(Alive(mBench)) << "the module was told to shut down after a No";
    EXPECT_TRUE(mBench->IsShown());
    EXPECT_EQ("(unsaved work)", mScript->GetValue());

    wxTEST_DIALOG(Quit(), ExpectMessage(kQuestion, "Warning", wxID_YES));
    EXPECT_TRUE(QuitDone());
}

TEST_F(QuitTest, AHiddenWorkbenchStillAsksAndTheUserSeesTheQuestion) {
    mScript->SetValue("(unsaved work)");
    // As after answering Yes to closing the workbench: hidden, its text kept.
    mBench->Hide();
    mGuard.Unregister();
    {
        NativeMessageBoxAnswerer user(NativeMessageBoxAnswerer::Reply::No);
        Quit();
        EXPECT_EQ(std::vector<wxString>{kQuestion}, user.Messages());
    }
    mGuard.Register();
    Settle();
    EXPECT_TRUE(Alive(mBench));
    EXPECT_TRUE(Alive(mProject));

    wxTEST_DIALOG(Quit(), ExpectMessage(kQuestion, "Warning", wxID_YES));
    EXPECT_TRUE(QuitDone());
}

TEST_F(QuitTest, NothingToLoseQuitsWithoutAQuestion) {
    mScript->SetValue("(saved)");
    mScript->DiscardEdits();
    // A modeless find dialog open over the script closes with the rest.
    mScript->SetFocus();
    WaitFor([this] { return wxWindow::FindFocus() == mScript; });
    wxCommandEvent find(wxEVT_MENU, wxID_FIND);
    mBench->ProcessWindowEvent(find);
    // The fixture's guard fails the test if any box shows.
    Quit();
    EXPECT_TRUE(QuitDone());
}

}  // namespace
