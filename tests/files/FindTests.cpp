// Find: the dialog over the focused pane, its options in the settings, the search in both
// directions, and a search target that Auto Wrap replaces.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/radiobox.h>

#include "bench/Settings.h"
#include "run/OutputLog.h"
#include "tests/files/FilesBench.h"
#include "tests/files/NativeDialogs.h"
#include "tests/support/Dialogs.h"

namespace {

ExpectMessage NoMatches() {
    return ExpectMessage("No matches found", "Kettova", wxID_OK, wxOK | wxCENTRE);
}

struct Selection {
    long from, to;
    bool operator==(const Selection& o) const { return from == o.from && to == o.to; }
};
std::ostream& operator<<(std::ostream& out, const Selection& s) {
    return out << s.from << " to " << s.to;
}

Selection SelectionOf(wxTextCtrl* ctrl) {
    Selection s{};
    ctrl->GetSelection(&s.from, &s.to);
    return s;
}

// Works the toolkit's find dialog through its own controls, as a user does.
class FindDialogDriver {
  public:
    explicit FindDialogDriver(wxFindReplaceDialog* dialog) : mDialog(dialog) {
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
                mText = mText ? mText : text;
            } else if (auto* radio = dynamic_cast<wxRadioBox*>(child)) {
                mDirection = radio;
            } else if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
                if (box->GetLabel().Contains("case")) {
                    mMatchCase = box;
                }
            }
        }
        EXPECT_TRUE(mText && mDirection && mMatchCase) << "not the dialog these tests know";
    }

    wxString Text() const { return mText->GetValue(); }
    bool Down() const { return mDirection->GetSelection() == 1; }
    bool MatchCase() const { return mMatchCase->GetValue(); }

    void Set(const wxString& what, bool down, bool matchCase) {
        mText->SetValue(what);
        mDirection->SetSelection(down ? 1 : 0);
        mMatchCase->SetValue(matchCase);
    }
    void ClickFind() { Click(wxID_FIND); }
    // The dialog's own close button.
    void ClickClose() { Click(wxID_CANCEL); }

  private:
    void Click(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(mDialog->FindWindow(id));
        mDialog->ProcessWindowEvent(click);
    }
    wxFindReplaceDialog* mDialog;
    wxTextCtrl* mText = nullptr;
    wxRadioBox* mDirection = nullptr;
    wxCheckBox* mMatchCase = nullptr;
};

class FindTest : public FilesBench {
  protected:
    void SetUp() override {
        FilesBench::SetUp();
        Start();
        Script()->SetValue("abc abc");
        p->OutputView()->ChangeValue("output: abc");
    }
    // Opens the dialog over `pane` and returns a driver for it.
    std::unique_ptr<FindDialogDriver> OpenOver(wxWindow* pane) {
        EXPECT_TRUE(Focus(pane));
        p->Command(wxID_FIND);
        EXPECT_NE(nullptr, p->FindDialog());
        if (!p->FindDialog()) {
            return nullptr;
        }
        EXPECT_EQ(pane, p->FindTarget());
        EXPECT_TRUE(p->FindDialog()->IsShown());
        return std::make_unique<FindDialogDriver>(p->FindDialog());
    }
};

TEST_F(FindTest, SearchesDownAndUpStepsOverTheLastMatchAndNeverWraps) {
    auto find = OpenOver(Script());
    ASSERT_TRUE(find);
    NyqTextCtrl* script = Script();

    // Down from 0: 0-3, again 4-7, again nothing, and 4-7 stays.
    script->SetInsertionPoint(0);
    find->Set("abc", true, false);
    find->ClickFind();
    EXPECT_EQ((Selection{0, 3}), SelectionOf(script));
    find->ClickFind();
    EXPECT_EQ((Selection{4, 7}), SelectionOf(script));
    wxTEST_DIALOG(find->ClickFind(), NoMatches());
    EXPECT_EQ((Selection{4, 7}), SelectionOf(script));
    EXPECT_EQ(4, script->GetInsertionPoint());

    // Up from 7: 4-7, again 0-3, again 0-3 without a message.
    script->SetInsertionPoint(7);
    find->Set("abc", false, false);
    find->ClickFind();
    EXPECT_EQ((Selection{4, 7}), SelectionOf(script));
    find->ClickFind();
    EXPECT_EQ((Selection{0, 3}), SelectionOf(script));
    find->ClickFind();
    EXPECT_EQ((Selection{0, 3}), SelectionOf(script));

    // A changed string is a first search again and accepts the match at the caret.
    script->SetInsertionPoint(4);
    find->Set("ab", true, false);
    find->ClickFind();
    EXPECT_EQ((Selection{4, 6}), SelectionOf(script));
    find->Set("abc", true, false);
    find->ClickFind();
    EXPECT_EQ((Selection{4, 7}), SelectionOf(script));

    // Case: ignored unless asked for; the selection covers the text as it stands.
    script->SetInsertionPoint(0);
    find->Set("ABC", true, false);
    find->ClickFind();
    EXPECT_EQ((Selection{0, 3}), SelectionOf(script));
    script->SetInsertionPoint(0);
    find->Set("ABC", true, true);
    wxTEST_DIALOG(find->ClickFind(), NoMatches());
    EXPECT_EQ(0, script->GetInsertionPoint());
    EXPECT_EQ("abc abc", script->GetValue());
}

TEST_F(FindTest, OptionsComeFromTheSettingsAndAreKeptOnlyWhenTheDialogClosesItself) {
    // Nothing stored: upwards, case ignored.
    auto find = OpenOver(Script());
    ASSERT_TRUE(find);
    EXPECT_FALSE(find->Down());
    EXPECT_FALSE(find->MatchCase());
    find->Set("abc", true, true);
    find->ClickFind();

    // Find again toggles the dialog off without keeping the options...
    wxWindow* dialog = p->FindDialog();
    p->Command(wxID_FIND);
    EXPECT_EQ(nullptr, p->FindDialog());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(WaitFor([&] {
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), dialog) ==
               wxTopLevelWindows.end();
    }));
    EXPECT_EQ(nullptr, p->FindTarget());
    EXPECT_EQ(-999, Stored(settings::FindDown.key));

    // ... while the search string lives on with the window.
    find = OpenOver(Script());
    ASSERT_TRUE(find);
    EXPECT_EQ("abc", find->Text());
    EXPECT_FALSE(find->Down());
    find->Set("bc", true, true);
    find->ClickFind();
    find->ClickClose();
    EXPECT_TRUE(WaitFor([&] { return p->FindDialog() == nullptr; }));
    EXPECT_EQ(nullptr, p->FindTarget());
    EXPECT_EQ(1, Stored(settings::FindDown.key));
    EXPECT_EQ(0, Stored(settings::FindWord.key));
    EXPECT_EQ(1, Stored(settings::FindCase.key));
    Settle();
    for (wxWindow* win : wxTopLevelWindows) {
        EXPECT_FALSE(dynamic_cast<wxFindReplaceDialog*>(win)) << "the dialog outlived its close";
    }

    find = OpenOver(Script());
    ASSERT_TRUE(find);
    EXPECT_EQ("bc", find->Text());
    EXPECT_TRUE(find->Down());
    EXPECT_TRUE(find->MatchCase());
}

TEST_F(FindTest, SearchesThePaneThatHadTheFocusWhenItOpened) {
    // Neither pane focused: no dialog.
    w->GetToolBar()->SetFocus();
    Settle();
    ASSERT_NE(Script(), wxWindow::FindFocus());
    ASSERT_NE(p->OutputView(), wxWindow::FindFocus());
    p->Command(wxID_FIND);
    EXPECT_EQ(nullptr, p->FindDialog());

    auto find = OpenOver(p->OutputView());
    ASSERT_TRUE(find);
    // Moving the focus afterwards does not change the pane searched.
    Script()->SetFocus();
    p->OutputView()->SetInsertionPoint(0);
    Script()->SetInsertionPoint(0);
    find->Set("abc", true, false);
    find->ClickFind();
    EXPECT_EQ((Selection{8, 11}), SelectionOf(p->OutputView()));
    EXPECT_EQ((Selection{0, 0}), SelectionOf(Script()));
}

TEST_F(FindTest, FindAndSelectAllWorkOnWhatTheOutputViewStillShows) {
    p->OutputView()->ChangeValue("");
    long dropped = 0;
    OutputLimits limits;
    limits.maxLines = 20;
    OutputLog log(p->OutputView(), &dropped, limits);
    for (int i = 0; i < 30; ++i) {
        log.Append(wxString::Format("line %d\n", i));
    }
    ASSERT_GT(dropped, 0);
    const wxString shown = p->OutputView()->GetValue();
    ASSERT_TRUE(shown.StartsWith(OutputLog::Notice(dropped) + "\n"));
    auto find = OpenOver(p->OutputView());
    ASSERT_TRUE(find);
    p->OutputView()->SetInsertionPoint(0);
    // A line still shown is found where it is shown.
    find->Set("line 29", true, false);
    find->ClickFind();
    long from, to;
    p->OutputView()->GetSelection(&from, &to);
    EXPECT_EQ(shown.Find("line 29"), from);
    EXPECT_EQ("line 29", p->OutputView()->GetStringSelection());
    // A dropped line is not there to find.
    p->OutputView()->SetInsertionPoint(0);
    find->Set("line 3", true, true);
    wxTEST_DIALOG(find->ClickFind(), NoMatches());
    // Select All takes the notice and every line shown.
    Focus(p->OutputView());
    p->Command(wxID_SELECTALL);
    EXPECT_EQ(shown, p->OutputView()->GetStringSelection());
}

TEST_F(FindTest, AfterAutoWrapTheSearchGoesToTheNewScriptEditor) {
    auto find = OpenOver(Script());
    ASSERT_TRUE(find);
    // The new control may well reuse the old one's memory, so the pointers alone cannot tell
    // them apart; run under valgrind to see a search reach the destroyed control.
    const long oldStyle = Script()->GetWindowStyleFlag();
    p->Command(IDM_AUTO_WRAP, !p->WrapLines());
    ASSERT_NE(oldStyle, Script()->GetWindowStyleFlag()) << "the script editor was not replaced";
    EXPECT_EQ(Script(), p->FindTarget());

    Script()->SetInsertionPoint(0);
    find->Set("abc", true, false);
    find->ClickFind();
    find->ClickFind();
    EXPECT_EQ((Selection{4, 7}), SelectionOf(Script()));
    wxTEST_DIALOG(find->ClickFind(), NoMatches());
    EXPECT_EQ((Selection{4, 7}), SelectionOf(Script()));

    // A dialog over the output view stays there.
    p->Command(wxID_FIND);
    find = OpenOver(p->OutputView());
    ASSERT_TRUE(find);
    p->Command(IDM_AUTO_WRAP, !p->WrapLines());
    EXPECT_EQ(p->OutputView(), p->FindTarget());
}

// The real message box, not an answer in its place: closing it must not cost the pane its
// selection.
TEST_F(FindTest, NoMatchesKeepsTheSelectionAcrossTheRealMessageBox) {
    auto find = OpenOver(Script());
    ASSERT_TRUE(find);
    struct Case {
        long anchor, caret;  // the selection as the user made it
    };
    for (const Case& c : {Case{4, 7}, Case{7, 4}, Case{2, 2}}) {
        SCOPED_TRACE(wxString::Format("%ld to %ld", c.anchor, c.caret));
        Script()->SetSelection(c.anchor, c.caret);
        const Selection before = SelectionOf(Script());
        const long caret = Script()->GetInsertionPoint();
        find->Set("zzz", true, false);
        mGuard.Unregister();
        {
            NativeMessageBoxAnswerer answerer;
            find->ClickFind();
            EXPECT_EQ(std::vector<wxString>{"No matches found"}, answerer.Messages());
        }
        mGuard.Register();
        Settle();
        EXPECT_EQ(before, SelectionOf(Script()));
        EXPECT_EQ(caret, Script()->GetInsertionPoint());
    }
}

}  // namespace
