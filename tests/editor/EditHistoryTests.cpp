// The edit history behind Undo and Redo: one table of edit sequences, each run on a fresh
// script editor, checking the text, the selection and what can be undone along the way.
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include "editor/EditHistory.h"
#include "editor/ParenScan.h"
#include "tests/editor/EditorFixture.h"

namespace {

struct HistoryCase {
    const char* name;
    // Actions, run in order:
    //   "set:T" SetValue, "change:T" ChangeValue, "write:T" WriteText at the caret,
    //   "replace:A,B,T" Replace, "clear" Clear, "caret:N", "sel:A,B",
    //   "type:T" keys through the display server, "key:back" / "key:del",
    //   "paste:T" the clipboard holds T and the control pastes, "cut", "u" Undo, "r" Redo;
    // and checks: "=T" the text, "@A,B" the selection, "can:UR" (U and R, or "-" for none).
    std::vector<const char*> script;
};

const HistoryCase kCases[] = {
    {"typing runs end where a new word starts",
     {"type:defun f", "=defun f", "u", "=defun ", "@6,6", "u", "=", "can:R", "r", "=defun ", "r",
      "=defun f", "@7,7", "can:U"}},
    {"the caret moved elsewhere ends a run",
     {"type:ab", "caret:0", "type:x", "=xab", "u", "=ab", "@0,0", "u", "=", "can:R"}},
    {"a run of Backspace is one step, the caret comes back",
     {"set:hello", "can:-", "caret:5", "key:back", "key:back", "key:back", "=he", "u", "=hello",
      "@5,5", "can:R"}},
    {"a run of Delete is one step",
     {"set:hello", "caret:0", "key:del", "key:del", "=llo", "u", "=hello", "@0,0"}},
    {"deleting a selection is one step and brings the selection back",
     {"set:abcdef", "sel:1,4", "key:del", "=aef", "u", "=abcdef", "@1,4", "r", "=aef", "@1,1"}},
    {"typing over a selection",
     {"set:abcdef", "sel:1,4", "type:xy", "=axyef", "u", "=abcdef", "@1,4", "can:R"}},
    {"a paste is one step, also of one character",
     {"set:ab", "caret:1", "paste:Q", "paste:Q", "=aQQb", "type:c", "=aQQcb", "u", "=aQQb", "u",
      "=aQb", "u", "=ab", "@1,1", "can:R"}},
    {"a cut is one step",
     {"set:abcd", "sel:1,3", "cut", "=ad", "u", "=abcd", "@1,3", "r", "=ad", "@1,1"}},
    {"Clear is one step", {"set:(a b)", "clear", "=", "u", "=(a b)", "can:R"}},
    {"a new edit drops the redo steps",
     {"type:ab", "u", "=", "can:R", "type:c", "can:U", "r", "=c"}},
    {"SetValue and ChangeValue start afresh",
     {"type:ab", "set:xyz", "can:-", "u", "=xyz", "type:q", "change:k", "can:-", "u", "=k"}},
    {"what the program changes in one go is one step",
     {"set:abc", "replace:0,1,XY", "=XYbc", "u", "=abc", "@0,0", "r", "=XYbc"}},
    {"characters beyond one byte and beyond the basic plane",
     {"set:a", "caret:1", "write:\xC3\xA9\xF0\x9F\x98\x80(", "=a\xC3\xA9\xF0\x9F\x98\x80(", "u",
      "=a", "r", "=a\xC3\xA9\xF0\x9F\x98\x80(", "@4,4"}},
    {"undo everything, as New does", {"type:a b c", "u", "u", "u", "u", "=", "can:R"}},
};

class EditHistoryTest : public EditorTest {
  protected:
    void Run(const char* action) {
        const wxString a = wxString::FromUTF8(action);
        const wxString arg = a.AfterFirst(':');
        if (a.StartsWith("set:") || a == "set:") {
            mEditor->SetValue(arg);
        } else if (a.StartsWith("change:")) {
            mEditor->ChangeValue(arg);
        } else if (a.StartsWith("write:")) {
            mEditor->WriteText(arg);
        } else if (a.StartsWith("replace:")) {
            long from, to;
            arg.BeforeFirst(',').ToLong(&from);
            arg.AfterFirst(',').BeforeFirst(',').ToLong(&to);
            mEditor->Replace(from, to, arg.AfterFirst(',').AfterFirst(','));
        } else if (a == "clear") {
            mEditor->Clear();
        } else if (a.StartsWith("caret:")) {
            long pos;
            arg.ToLong(&pos);
            mEditor->SetInsertionPoint(pos);
        } else if (a.StartsWith("sel:")) {
            long from, to;
            arg.BeforeFirst(',').ToLong(&from);
            arg.AfterFirst(',').ToLong(&to);
            mEditor->SetSelection(from, to);
        } else if (a.StartsWith("type:")) {
            for (wxUniChar c : arg) {
                Press(int(c.GetValue()));
            }
        } else if (a == "key:back") {
            Press(WXK_BACK);
        } else if (a == "key:del") {
            Press(WXK_DELETE);
        } else if (a.StartsWith("paste:")) {
            ASSERT_TRUE(wxTheClipboard->Open());
            wxTheClipboard->SetData(new wxTextDataObject(arg));
            wxTheClipboard->Close();
            const wxString before = mEditor->GetValue();
            mEditor->Paste();
            ASSERT_TRUE(WaitFor([&] { return mEditor->GetValue() != before; }));
        } else if (a == "cut") {
            mEditor->Cut();
        } else if (a == "u") {
            mEditor->Undo();
        } else if (a == "r") {
            mEditor->Redo();
        } else if (a.StartsWith("=")) {
            EXPECT_EQ(mEditor->GetValue(), a.Mid(1));
        } else if (a.StartsWith("@")) {
            long from, to, expFrom, expTo;
            a.Mid(1).BeforeFirst(',').ToLong(&expFrom);
            a.AfterFirst(',').ToLong(&expTo);
            mEditor->GetSelection(&from, &to);
            EXPECT_EQ(from, expFrom);
            EXPECT_EQ(to, expTo);
            if (expFrom == expTo) {
                EXPECT_EQ(mEditor->GetInsertionPoint(), expTo);
            }
        } else if (a.StartsWith("can:")) {
            EXPECT_EQ(mEditor->CanUndo(), arg.Contains("U")) << "CanUndo";
            EXPECT_EQ(mEditor->CanRedo(), arg.Contains("R")) << "CanRedo";
        } else {
            FAIL() << "unknown action " << action;
        }
        // A turn of the event loop between actions, as between two commands of a user.
        Settle();
    }
};

TEST_F(EditHistoryTest, EditSequences) {
    Open();
    for (const HistoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        mEditor->SetValue("");
        for (size_t i = 0; i < c.script.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "action " << i << " \"" << c.script[i] << "\"");
            Run(c.script[i]);
        }
    }
}

// An undo changes the text as any edit does: the modified flag, a text event, a new index.
TEST_F(EditHistoryTest, UndoIsATextChangeLikeAnyOther) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    int textEvents = 0;
    mEditor->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
        ++textEvents;
        e.Skip();
    });
    mEditor->SetValue("(a)");
    mEditor->SetInsertionPointEnd();
    mEditor->WriteText(" (b)");
    Settle();
    ASSERT_EQ(probe.Pairs().size(), 2u);
    mEditor->DiscardEdits();
    textEvents = 0;

    mEditor->Undo();
    EXPECT_EQ(mEditor->GetValue(), "(a)");
    EXPECT_TRUE(mEditor->IsModified());
    EXPECT_GT(textEvents, 0);
    EXPECT_EQ(probe.Pairs(), (std::vector<std::pair<long, long>>{{0, 2}}));
    EXPECT_EQ(probe.KeptText(), "(a)");
}

// However long the session, the history holds a bounded amount of text.
TEST(EditHistoryBound, OldestStepsGoFirst) {
    EditHistory history;
    const std::wstring big(1 << 20, L'x');
    for (int i = 0; i < 20; ++i) {
        history.Open({0, 0});
        history.Record({0, big, true});
        history.Close({0, 0}, false, false);
        EXPECT_LE(history.HeldChars(), EditHistory::kMaxHeldChars);
    }
    EXPECT_LT(history.UndoSteps(), 20u);
    EXPECT_TRUE(history.CanUndo());

    // One step larger than the bound is still kept: the last edit can always be undone.
    history.Open({0, 0});
    history.Record({0, std::wstring(EditHistory::kMaxHeldChars + 1, L'y'), false});
    history.Close({0, 0}, false, false);
    EXPECT_EQ(history.UndoSteps(), 1u);

    history.Clear();
    for (size_t i = 0; i < EditHistory::kMaxSteps + 50; ++i) {
        history.Open({0, 0});
        history.Record({long(i), L"z", true});
        history.Close({0, 0}, false, false);
    }
    EXPECT_EQ(history.UndoSteps(), EditHistory::kMaxSteps);
}

}  // namespace
