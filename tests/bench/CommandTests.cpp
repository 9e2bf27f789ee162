// Command routing: the edit target, the editing commands and the update rules.
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "tests/support/BenchTest.h"

namespace {

class CommandTest : public BenchTest {
  protected:
    // Both panes get distinct, known text, so each test can tell which pane a command changed; the
    // output is filled with ChangeValue, which in wxWidgets emits no text event.
    void SetUp() override {
        BenchTest::SetUp();
        w = MakeWindow();
        p = std::make_unique<KettovaProbe>(w);
        p->ScriptEditor()->SetValue("script text");
        p->OutputView()->ChangeValue("output text");
    }
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
};

TEST_F(CommandTest, EditCommandsActOnTheFocusedPaneElseOnTheOutput) {
    struct Case {
        const char* focus;
        bool scriptTarget;
    };
    // The toolbar case puts the focus on neither pane, so the edit target falls back to the output
    // view, just as it does when the output itself is focused.
    for (const Case& c : {Case{"script", true}, Case{"output", false}, Case{"toolbar", false}}) {
        SCOPED_TRACE(c.focus);
        // Both selections are collapsed first, so the previous case's Select All cannot leave a
        // selection behind for this case's checks.
        p->ScriptEditor()->SetSelection(0, 0);
        p->OutputView()->SetSelection(0, 0);
        wxWindow* focus = c.focus[0] == 's'   ? static_cast<wxWindow*>(p->ScriptEditor())
                          : c.focus[0] == 'o' ? static_cast<wxWindow*>(p->OutputView())
                                              : static_cast<wxWindow*>(w->GetToolBar());
        focus->SetFocus();
        Settle();
        // The toolbar may not take the focus itself, so that case only requires that the script
        // does not have it.
        if (c.focus[0] != 't') {
            ASSERT_EQ(focus, wxWindow::FindFocus());
        } else {
            ASSERT_NE(p->ScriptEditor(), wxWindow::FindFocus());
        }
        NyqTextCtrl* target = c.scriptTarget ? p->ScriptEditor() : p->OutputView();
        NyqTextCtrl* other = c.scriptTarget ? p->OutputView() : p->ScriptEditor();

        // Select All must select the target's whole text, from 0 to its last position, and leave
        // the other pane with an empty selection (from equal to to).
        p->Command(wxID_SELECTALL);
        long from = -1, to = -1;
        target->GetSelection(&from, &to);
        EXPECT_EQ(0, from);
        EXPECT_EQ(target->GetLastPosition(), to);
        other->GetSelection(&from, &to);
        EXPECT_EQ(from, to);
        EXPECT_TRUE(p->Enabled(wxID_COPY, false));

        p->Command(wxID_COPY);
        wxString copied;
        // If the clipboard cannot be opened, copied stays empty and the comparison below fails,
        // because the target's text is never empty.
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            wxTheClipboard->GetData(data);
            copied = data.GetText();
            wxTheClipboard->Close();
        }
        EXPECT_EQ(target->GetValue(), copied);
    }
}

// Selecting 0..7 of "script text" and cutting leaves "text"; pasting at the end then gives
// "textscript ".
TEST_F(CommandTest, CutAndPasteGoToTheScriptWhenItHasTheFocus) {
    NyqTextCtrl* script = p->ScriptEditor();
    ASSERT_TRUE(Focus(script));
    script->SetInsertionPoint(0);
    EXPECT_FALSE(p->Enabled(wxID_CUT, true));  // nothing selected
    script->SetSelection(0, 7);
    EXPECT_TRUE(p->Enabled(wxID_CUT, false));
    p->Command(wxID_CUT);
    EXPECT_EQ("text", script->GetValue());
    script->SetInsertionPointEnd();
    EXPECT_TRUE(p->Enabled(wxID_PASTE, false));
    p->Command(wxID_PASTE);
    EXPECT_EQ("textscript ", script->GetValue());
    // The read-only output view never offers Cut or Paste.
    ASSERT_TRUE(Focus(p->OutputView()));
    // In wxWidgets, (-1, -1) selects everything, so Cut stays disabled on the output even with a
    // selection present.
    p->OutputView()->SetSelection(-1, -1);
    EXPECT_FALSE(p->Enabled(wxID_CUT, true));
    EXPECT_FALSE(p->Enabled(wxID_PASTE, true));
}

TEST_F(CommandTest, ClearOnlyWithTheOutputFocusedAndItEmptiesTheWholeView) {
    ASSERT_TRUE(Focus(p->ScriptEditor()));
    EXPECT_FALSE(p->Enabled(wxID_CLEAR, true));
    ASSERT_TRUE(Focus(p->OutputView()));
    EXPECT_TRUE(p->Enabled(wxID_CLEAR, false));
    // The partial selection shows that Clear empties the whole output view, not just the selected
    // characters, and leaves the script untouched.
    p->OutputView()->SetSelection(0, 3);
    p->Command(wxID_CLEAR);
    EXPECT_EQ("", p->OutputView()->GetValue());
    EXPECT_EQ("script text", p->ScriptEditor()->GetValue());
}

TEST_F(CommandTest, SaveAndRevertFollowEmptinessAndTheModifiedFlag) {
    struct Case {
        const char* text;
        bool modified;
        bool save;
        bool revert;
    };
    // Empty and unmodified disables all three commands. Any text enables both saves. Revert needs
    // the modified flag. An empty but modified script enables everything.
    const Case cases[] = {
        {"", false, false, false},
        {"", true, true, true},
        {"(x)", false, true, false},
        {"(x)", true, true, true},
    };
    NyqTextCtrl* script = p->ScriptEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" modified " << c.modified);
        // ChangeValue sets the text without an event, and the flag is then set or cleared
        // explicitly, so each case starts from exactly the listed state.
        script->ChangeValue(c.text);
        if (c.modified) {
            script->MarkDirty();
        } else {
            script->DiscardEdits();
        }
        // The rule looks at the script whatever pane has the focus.
        ASSERT_TRUE(Focus(p->OutputView()));
        EXPECT_EQ(c.save, p->Enabled(wxID_SAVE, !c.save));
        EXPECT_EQ(c.save, p->Enabled(wxID_SAVEAS, !c.save));
        EXPECT_EQ(c.revert, p->Enabled(wxID_REVERT_TO_SAVED, !c.revert));
    }
}

TEST_F(CommandTest, TextChangesMarkTheScriptModified) {
    NyqTextCtrl* script = p->ScriptEditor();
    script->DiscardEdits();
    // SetValue emits a text event, and that event is what marks the script modified.
    script->SetValue("(changed)");
    EXPECT_TRUE(script->IsModified());
    script->DiscardEdits();
    // The output view's changes are nobody's business.
    p->OutputView()->SetValue("more");
    EXPECT_FALSE(script->IsModified());
}

TEST_F(CommandTest, FocusMarkerFollowsTheFocusAndStaysWhenItLeavesBothPanes) {
    wxStaticBox* script = p->ScriptGroup();
    wxStaticBox* output = p->OutputGroup();
    ASSERT_TRUE(Focus(p->OutputView()));
    p->UpdateAll();
    EXPECT_EQ("Script", script->GetLabel());
    EXPECT_EQ("Output*", output->GetLabel());

    // A real mouse click, not SetFocus, moves the focus here, so the marker is checked against
    // user input.
    wxUIActionSimulator sim;
    const wxSize size = p->ScriptEditor()->GetClientSize();
    // The centre of the editor's client area is converted to screen coordinates, which the
    // simulator needs.
    const wxPoint inScript = p->ScriptEditor()->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    sim.MouseMove(inScript);
    sim.MouseClick();
    // The click is handled asynchronously, so the focus and the label are polled rather than read
    // at once.
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == p->ScriptEditor(); }));
    EXPECT_TRUE(WaitFor([&] { return script->GetLabel() == "Script*"; }));
    EXPECT_EQ("Output", output->GetLabel());

    // Once the focus is on the toolbar, neither pane has it, and the asterisk stays on the pane
    // that last had the focus.
    w->GetToolBar()->SetFocus();
    Settle();
    p->UpdateAll();
    EXPECT_EQ("Script*", script->GetLabel());
    EXPECT_EQ("Output", output->GetLabel());
}

TEST_F(CommandTest, NavigationCommandsGoToTheScriptWhateverHasTheFocus) {
    NyqTextCtrl* script = p->ScriptEditor();
    // In "(1 (2))" the inner pair is at 3 and 5 and the outer pair at 0 and 6. Matching Paren
    // moves the caret from 4 to 6, just past the inner ')'. Top S-expression moves it to 7, the
    // end of the text.
    script->SetValue("(1 (2))");
    script->SetInsertionPoint(4);  // after the '(' at 3
    script->HighlightPair(3, 5);
    ASSERT_TRUE(Focus(p->OutputView()));
    p->Command(IDM_MATCHING_PAREN);
    EXPECT_EQ(6, script->GetInsertionPoint());
    p->Command(IDM_TOP_SEXPR);
    EXPECT_EQ(7, script->GetInsertionPoint());
}

TEST_F(CommandTest, AcceleratorF8ReachesTheEditorFromTheKeyboard) {
    NyqTextCtrl* script = p->ScriptEditor();
    script->SetValue("(a b)");
    ASSERT_TRUE(Focus(script));
    wxUIActionSimulator sim;
    // In "(a b)" the ')' is at 4, and F8 should put the caret at 1, just after the matching '(' at
    // 0.
    script->SetInsertionPoint(5);  // after the ')': the idle check highlights (0, 4)
    // Settle lets the idle check set the highlight before the key arrives.
    Settle();
    sim.KeyDown(WXK_F8);
    sim.KeyUp(WXK_F8);
    EXPECT_TRUE(WaitFor([script] { return script->GetInsertionPoint() == 1; }))
        << script->GetInsertionPoint();
}

// Tab (Edit > Reindent's key) and Enter in the workbench's script editor, Auto Indent being on
// by default; with the output view focused Tab leaves the script alone.
TEST_F(CommandTest, TabAndEnterIndentTheScriptFromTheKeyboard) {
    NyqTextCtrl* script = p->ScriptEditor();
    script->SetValue("(defun f (x)\n(g x))");
    ASSERT_TRUE(Focus(script));
    // Position 15 is the space in "(g x)". Tab adds two spaces at the start of that line, so the
    // caret moves from 15 to 17.
    script->SetInsertionPoint(15);
    Settle();
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([script] { return script->GetValue() == "(defun f (x)\n  (g x))"; }))
        << script->GetValue();
    EXPECT_EQ(17, script->GetInsertionPoint());
    // In the 21-character reindented text, 19 lies between the 'x' and the first ')'. Enter splits
    // the line there and indents the new line by five spaces.
    script->SetInsertionPoint(script->GetLastPosition() - 2);  // "(g x|)"
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([script] { return script->GetValue() == "(defun f (x)\n  (g x\n     ))"; }))
        << script->GetValue();
    // The text is reset so that any change to it would show that Tab reached the script from the
    // output.
    script->SetValue("(defun f (x)\n(g x))");
    ASSERT_TRUE(Focus(p->OutputView()));
    sim.Char(WXK_TAB);
    Settle();
    EXPECT_EQ("(defun f (x)\n(g x))", script->GetValue());
}

TEST_F(CommandTest, CtrlFOpensAndClosesTheFindDialogOnTheFocusedPane) {
    ASSERT_TRUE(Focus(p->OutputView()));
    wxUIActionSimulator sim;
    // The first Ctrl+F opens the dialog for the focused pane, which here is the output.
    sim.Char('f', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return p->FindDialog() != nullptr; }));
    EXPECT_EQ(p->OutputView(), p->FindTarget());
    // The dialog took the focus; the second Ctrl+F comes from the workbench again.
    ASSERT_TRUE(Focus(p->ScriptEditor()));
    sim.Char('f', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return p->FindDialog() == nullptr; }));
}

TEST_F(CommandTest, CtrlWHidesTheWindow) {
    // The script is marked unmodified first. Ctrl+W must then only hide the window, not delete it,
    // and the script's text stays.
    p->ScriptEditor()->DiscardEdits();
    ASSERT_TRUE(Focus(p->ScriptEditor()));
    wxUIActionSimulator sim;
    sim.Char('w', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return !w->IsShown(); }));
    EXPECT_FALSE(w->IsBeingDeleted());
    EXPECT_EQ("script text", p->ScriptEditor()->GetValue());
}

// Comment Lines takes the lines the selection touches (a selection ending at a line's start
// leaves that line out), or the caret's; one Undo gives the text and the selection back.
TEST_F(CommandTest, CommentLinesTogglesTheTouchedLinesAsOneUndoStep) {
    NyqTextCtrl* script = p->ScriptEditor();
    const wxString text = "(a)\n  (b)\n\n(c)\n";
    struct Case {
        long from, to;
        const char* after;
        long afterFrom, afterTo;  // the selection after
    };
    // Text offsets: "(a)" ends at 3, "  (b)" runs from 4 to 8, the empty line starts at 10, "(c)"
    // starts at 11. ";; " goes after any indentation. Empty lines are left bare: in the 4..15 case
    // the empty line is touched but stays unchanged. A selection over several lines grows to span
    // from the first touched line's start to the end of the last one. A lone caret just shifts by
    // the three inserted characters.
    const Case cases[] = {
        {0, 0, ";; (a)\n  (b)\n\n(c)\n", 3, 3},
        {1, 1, ";; (a)\n  (b)\n\n(c)\n", 4, 4},
        {1, 6, ";; (a)\n  ;; (b)\n\n(c)\n", 0, 15},
        {0, 10, ";; (a)\n  ;; (b)\n\n(c)\n", 0, 15},  // ends at the start of line 3
        {4, 15, "(a)\n  ;; (b)\n\n;; (c)\n", 4, 20},
    };
    ASSERT_TRUE(Focus(script));
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%ld to %ld", c.from, c.to));
        script->SetValue(text);
        script->SetSelection(c.from, c.to);
        Settle();
        p->Command(IDM_COMMENT_LINES);
        EXPECT_EQ(c.after, script->GetValue());
        long from = -1, to = -1;
        script->GetSelection(&from, &to);
        EXPECT_EQ(c.afterFrom, from);
        EXPECT_EQ(c.afterTo, to);
        // Settle lets the window go idle before the Undo state is read.
        Settle();
        EXPECT_TRUE(p->Enabled(wxID_UNDO, false));
        p->Command(wxID_UNDO);
        EXPECT_EQ(text, script->GetValue());
        script->GetSelection(&from, &to);
        EXPECT_EQ(c.from, from);
        EXPECT_EQ(c.to, to);
        // After one Undo the stack must be empty, which proves the whole toggle was recorded as a
        // single step.
        EXPECT_FALSE(p->Enabled(wxID_UNDO, false)) << "more than one step";
    }

    // Twice is the text as it was; Ctrl+; from the keyboard (which the text view would take for
    // its emoji chooser).
    script->SetValue(text);
    // 0..9 touches the first two lines, and toggling them twice restores the text. The focus must
    // stay in the script throughout.
    script->SetSelection(0, 9);
    Settle();
    wxUIActionSimulator sim;
    ASSERT_TRUE(Focus(script));
    sim.Char(';', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return script->GetValue() != text; }));
    EXPECT_EQ(";; (a)\n  ;; (b)\n\n(c)\n", script->GetValue());
    sim.Char(';', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return script->GetValue() == text; }));
    EXPECT_EQ(script, wxWindow::FindFocus());

    // A hidden script is not changed behind the user's back.
    p->Command(IDM_SHOW_SCRIPT, false);
    // Settle lets the window go idle after the script is hidden, before Comment Lines' state is
    // checked.
    Settle();
    EXPECT_FALSE(p->Enabled(IDM_COMMENT_LINES));
}

}  // namespace
