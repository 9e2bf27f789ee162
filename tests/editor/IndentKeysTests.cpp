// Enter and Tab through the real control with auto indent (editor/NyqTextCtrlIndent.cpp): the
// new line's indentation, the caret's place, one undo step, and both keys as the toolkit has
// them with auto indent off.
#include <wx/uiaction.h>

#include "tests/editor/EditorFixture.h"

namespace {

class IndentKeysTest : public EditorTest {
  protected:
    void Start(const wxString& text, long caret) {
        Open();
        mEditor->SetAutoIndent(true);
        mEditor->SetValue(text);
        mEditor->SetInsertionPoint(caret);
        Settle();
    }
};

TEST_F(IndentKeysTest, EnterIndentsTheNewLineAndDropsTheBlanksLeftBehind) {
    const wxString text = "(defun tone (p)   ";
    Start(text, long(text.length()));
    Press(WXK_RETURN);
    EXPECT_EQ("(defun tone (p)\n  ", mEditor->GetValue());
    EXPECT_EQ(long(mEditor->GetValue().length()), mEditor->GetInsertionPoint());
    Press('(');
    Press('o');
    EXPECT_EQ("(defun tone (p)\n  (o", mEditor->GetValue());
    // In a call: under its first argument; the blanks after the caret give way too.
    mEditor->SetValue("(mult (osc c4)   (env 1))");
    mEditor->SetInsertionPoint(14);
    Press(WXK_RETURN);
    EXPECT_EQ("(mult (osc c4)\n      (env 1))", mEditor->GetValue());
    EXPECT_EQ(21, mEditor->GetInsertionPoint());
    // One undo step takes the whole Enter back.
    mEditor->Undo();
    EXPECT_EQ("(mult (osc c4)   (env 1))", mEditor->GetValue());
}

TEST_F(IndentKeysTest, EnterInsideAStringPutsABareLineEnd) {
    const wxString text = "(print \"ab  cd\")";
    Start(text, 10);
    Press(WXK_RETURN);
    EXPECT_EQ("(print \"ab\n  cd\")", mEditor->GetValue());
    EXPECT_EQ(11, mEditor->GetInsertionPoint());
}

TEST_F(IndentKeysTest, TabReindentsTheCaretsLineAndTheCaretKeepsItsPlace) {
    const wxString text = "(defun f (x)\n(print x))";
    Start(text, long(text.find("print")) + 2);  // "(pr|int"
    Press(WXK_TAB);
    EXPECT_EQ("(defun f (x)\n  (print x))", mEditor->GetValue());
    EXPECT_EQ(long(text.find("print")) + 4, mEditor->GetInsertionPoint());
    // Inside the indentation: to its end.
    mEditor->SetValue("(defun f (x)\n      (print x))");
    mEditor->SetInsertionPoint(14);
    Press(WXK_TAB);
    EXPECT_EQ("(defun f (x)\n  (print x))", mEditor->GetValue());
    EXPECT_EQ(15, mEditor->GetInsertionPoint());
    // Already indented: nothing changes, the caret goes to the indentation's end.
    mEditor->SetInsertionPoint(13);
    Press(WXK_TAB);
    EXPECT_EQ("(defun f (x)\n  (print x))", mEditor->GetValue());
    EXPECT_EQ(15, mEditor->GetInsertionPoint());
    // An empty line inside a form gets its indentation, for typing on.
    mEditor->SetValue("(when x\n\n  y)");
    mEditor->SetInsertionPoint(8);
    Press(WXK_TAB);
    EXPECT_EQ("(when x\n  \n  y)", mEditor->GetValue());
    EXPECT_EQ(10, mEditor->GetInsertionPoint());
}

TEST_F(IndentKeysTest, TabReindentsTheSelectedLinesAsOneUndoStep) {
    const wxString text = "(let ((a 1)\n(b 2))\n\t(list a\nb))\n(top)";
    Start(text, 0);
    mEditor->SetSelection(3, long(text.find("b))")) + 1);
    Press(WXK_TAB);
    const wxString indented = "(let ((a 1)\n      (b 2))\n  (list a\n        b))\n(top)";
    EXPECT_EQ(indented, mEditor->GetValue());
    long from = 0, to = 0;
    mEditor->GetSelection(&from, &to);
    EXPECT_EQ(3, from);
    EXPECT_EQ(long(indented.find("b))")) + 1, to);
    mEditor->Undo();
    EXPECT_EQ(text, mEditor->GetValue());
    mEditor->Redo();
    EXPECT_EQ(indented, mEditor->GetValue());
}

TEST_F(IndentKeysTest, ReindentAllIsOneUndoStepEvenForManyLines) {
    wxString text;
    for (int i = 0; i < 300; ++i) {
        text += "(defun f (x)\n(let ((y x))\n(print y)))\n";
    }
    Start(text, 20);
    EXPECT_TRUE(mEditor->ReindentAll());
    Settle();
    wxString indented;
    for (int i = 0; i < 300; ++i) {
        indented += "(defun f (x)\n  (let ((y x))\n    (print y)))\n";
    }
    EXPECT_EQ(indented, mEditor->GetValue());
    EXPECT_EQ(22, mEditor->GetInsertionPoint());  // "(defun f (x)\n  (let (|(y"
    EXPECT_EQ("", NyqTextCtrlProbe(mEditor).IndexProblem());
    mEditor->Undo();
    EXPECT_EQ(text, mEditor->GetValue());
    // Indented text gives nothing to do, and no undo step.
    EXPECT_TRUE(mEditor->ReindentAll());
    EXPECT_FALSE(mEditor->ReindentAll());
    mEditor->Undo();
    EXPECT_EQ(text, mEditor->GetValue());
}

TEST_F(IndentKeysTest, WithAutoIndentOffTheKeysDoWhatTheToolkitDoes) {
    const wxString text = "(defun f (x)";
    Start(text, long(text.length()));
    mEditor->SetAutoIndent(false);
    Press(WXK_RETURN);
    EXPECT_EQ("(defun f (x)\n", mEditor->GetValue());
    // Tab goes to the toolkit, which takes it for moving the focus.
    Press(WXK_TAB);
    EXPECT_EQ("(defun f (x)\n", mEditor->GetValue());
}

}  // namespace
