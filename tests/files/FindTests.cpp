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
                (mText ? mWith : mText) = text;
            } else if (auto* radio = dynamic_cast<wxRadioBox*>(child)) {
                mDirection = radio;
            } else if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
                if (box->GetLabel().Contains("case")) {
                    mMatchCase = box;
                } else if (box->GetLabel().Contains("word")) {
                    mWholeWord = box;
                }
            }
        }
        EXPECT_TRUE(mText && mDirection && mMatchCase && mWholeWord)
            << "not the dialog these tests know";
        const bool replace = dialog->GetWindowStyle() & wxFR_REPLACEDIALOG;
        EXPECT_EQ(replace, mWith != nullptr);
    }

    wxString Text() const { return mText->GetValue(); }
    bool Down() const { return mDirection->GetSelection() == 1; }
    bool MatchCase() const { return mMatchCase->GetValue(); }

    void Set(const wxString& what, bool down, bool matchCase) {
        mText->SetValue(what);
        mDirection->SetSelection(down ? 1 : 0);
        mMatchCase->SetValue(matchCase);
    }
    // The replace form: the search, the replacement, whole words and case.
    void Set(const wxString& what, const wxString& with, bool wholeWord, bool matchCase,
             bool down = true) {
        Set(what, down, matchCase);
        mWith->SetValue(with);
        mWholeWord->SetValue(wholeWord);
    }
    void ClickFind() { Click(wxID_FIND); }
    void ClickReplace() { Click(wxID_REPLACE); }
    void ClickReplaceAll() { Click(wxID_REPLACE_ALL); }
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
    wxTextCtrl* mWith = nullptr;
    wxRadioBox* mDirection = nullptr;
    wxCheckBox* mMatchCase = nullptr;
    wxCheckBox* mWholeWord = nullptr;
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
    std::unique_ptr<FindDialogDriver> OpenOver(wxWindow* pane, int command = wxID_FIND) {
        EXPECT_TRUE(Focus(pane));
        p->Command(command);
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

// Replace All: every match in the whole text as the options say, the count in the status
// line, and one step of Undo whatever the count.
TEST_F(FindTest, ReplaceAllFollowsCaseAndWholeWordAndIsOneUndoStep) {
    const wxString text = "(setq len 4) (print len) (setq length (* len 2)) ;; LEN\n";
    struct Case {
        const char* what;
        const char* with;
        bool wholeWord, matchCase;
        const char* after;
        const char* said;
    };
    const Case cases[] = {
        {"len", "n", false, false, "(setq n 4) (print n) (setq ngth (* n 2)) ;; n\n",
         "Replaced 5 occurrences of \"len\"."},
        {"len", "n", false, true, "(setq n 4) (print n) (setq ngth (* n 2)) ;; LEN\n",
         "Replaced 4 occurrences of \"len\"."},
        {"len", "n", true, false, "(setq n 4) (print n) (setq length (* n 2)) ;; n\n",
         "Replaced 4 occurrences of \"len\"."},
        {"LEN", "size", true, true, "(setq len 4) (print len) (setq length (* len 2)) ;; size\n",
         "Replaced 1 occurrence of \"LEN\"."},
        // A replacement that holds the match is not searched again.
        {"len", "len-len", true, true,
         "(setq len-len 4) (print len-len) (setq length (* len-len 2)) ;; LEN\n",
         "Replaced 3 occurrences of \"len\"."},
        {"(setq", "(setf", false, true, "(setf len 4) (print len) (setf length (* len 2)) ;; LEN\n",
         "Replaced 2 occurrences of \"(setq\"."},
        {"width", "w", false, false, nullptr, "Nothing replaced: \"width\" was not found."},
    };
    auto replace = OpenOver(Script(), wxID_REPLACE);
    ASSERT_TRUE(replace);
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.what) + (c.wholeWord ? " word" : "") +
                     (c.matchCase ? " case" : ""));
        Script()->SetValue(text);
        Script()->SetInsertionPoint(30);
        Settle();
        replace->Set(c.what, c.with, c.wholeWord, c.matchCase);
        replace->ClickReplaceAll();
        EXPECT_EQ(c.after ? wxString(c.after) : text, Script()->GetValue());
        EXPECT_EQ(c.said, p->StatusBar()->Hint());
        if (c.after) {
            ASSERT_TRUE(Focus(Script()));
            p->Command(wxID_UNDO);
            EXPECT_EQ(text, Script()->GetValue());
            EXPECT_FALSE(Script()->CanUndo()) << "more than one step";
            EXPECT_EQ(30, Script()->GetInsertionPoint());
        }
    }
}

// Replace replaces the selection when it is a match, then selects the next one; a selection
// that is none is only searched from.
TEST_F(FindTest, ReplaceStepsFromMatchToMatch) {
    Script()->SetValue("(a x) (b xx) (c x)");
    auto replace = OpenOver(Script(), wxID_REPLACE);
    ASSERT_TRUE(replace);
    replace->Set("x", "yy", true, false);
    Script()->SetInsertionPoint(0);
    replace->ClickReplace();  // nothing selected: selects the first
    EXPECT_EQ((Selection{3, 4}), SelectionOf(Script()));
    EXPECT_EQ("(a x) (b xx) (c x)", Script()->GetValue());
    replace->ClickReplace();  // replaces it, skips "xx", selects the last
    EXPECT_EQ("(a yy) (b xx) (c x)", Script()->GetValue());
    EXPECT_EQ((Selection{17, 18}), SelectionOf(Script()));
    wxTEST_DIALOG(replace->ClickReplace(), NoMatches());
    EXPECT_EQ("(a yy) (b xx) (c yy)", Script()->GetValue());

    // Upwards, a replacement that holds the match is not found again.
    Script()->SetValue("x x");
    replace->Set("x", "xx", false, true, false);
    Script()->SetSelection(2, 3);
    replace->ClickReplace();
    EXPECT_EQ("x xx", Script()->GetValue());
    EXPECT_EQ((Selection{0, 1}), SelectionOf(Script()));
}

// The output view is read-only: Replace does not open over it and says so, and a replace
// event that still reaches it changes nothing.
TEST_F(FindTest, ReplaceLeavesTheReadOnlyOutputAlone) {
    ASSERT_TRUE(Focus(p->OutputView()));
    p->Command(wxID_REPLACE);
    EXPECT_EQ(nullptr, p->FindDialog());
    EXPECT_EQ("The output cannot be changed: Replace works in the script.", p->StatusBar()->Hint());

    auto find = OpenOver(p->OutputView());
    ASSERT_TRUE(find);
    for (const wxEventType type : {wxEVT_FIND_REPLACE, wxEVT_FIND_REPLACE_ALL}) {
        wxFindDialogEvent event(type, p->FindDialog()->GetId());
        event.SetEventObject(p->FindDialog());
        event.SetFindString("abc");
        event.SetReplaceString("zzz");
        event.SetFlags(wxFR_DOWN);
        w->ProcessWindowEvent(event);
        EXPECT_EQ("output: abc", p->OutputView()->GetValue());
    }

    // Replace while Find is open swaps the dialog for its replace form; Replace again closes it.
    p->Command(wxID_FIND);
    ASSERT_TRUE(Focus(Script()));
    p->Command(wxID_FIND);
    ASSERT_NE(nullptr, p->FindDialog());
    EXPECT_FALSE(p->FindDialog()->GetWindowStyle() & wxFR_REPLACEDIALOG);
    p->Command(wxID_REPLACE);
    ASSERT_NE(nullptr, p->FindDialog());
    EXPECT_TRUE(p->FindDialog()->GetWindowStyle() & wxFR_REPLACEDIALOG);
    EXPECT_EQ(Script(), p->FindTarget());
    p->Command(wxID_REPLACE);
    EXPECT_EQ(nullptr, p->FindDialog());
}

}  // namespace
