// The script editor control: the paren index it keeps, the pair it colours, the S-expression
// moves, and what keys do to both.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "EditorFixture.h"
#include "ParenScan.h"

namespace {

using Pair = std::pair<long, long>;
using Pairs = std::vector<Pair>;
const Pair kNone{-1, -1};

// The 15 characters "(1 (2) (3 (4)))": pairs (0, 14), (3, 5), (7, 13) and (10, 12).
const wxString kNested = "(1 (2) (3 (4)))";

Pairs ScanOf(const wxString& text) {
    ParenMap openToClose, closeToOpen;
    ScanParens(std::wstring_view(text.wc_str(), text.length()), openToClose, closeToOpen);
    Pairs out;
    for (const ParenMap::Entry& e : openToClose) {
        out.emplace_back(e.key, e.value);
    }
    return out;
}

std::vector<long> RedOf(Pair p) {
    return p == kNone ? std::vector<long>{} : std::vector<long>{p.first, p.second};
}

// ---- S-expression moves --------------------------------------------------------------------

using Move = void (NyqTextCtrl::*)();

struct MoveCase {
    Pair highlight;
    long caret;
    const char* name;
    Move move;
    long caretAfter;
    Pair highlightAfter;
};

const MoveCase kMoves[] = {
    {{10, 12}, 11, "Top", &NyqTextCtrl::JumpToTop, 1, {0, 14}},
    {{10, 12}, 11, "Higher", &NyqTextCtrl::JumpToHigher, 8, {7, 13}},
    {{10, 12}, 11, "Previous", &NyqTextCtrl::JumpToPrevious, 8, {7, 13}},
    {{10, 12}, 11, "Next", &NyqTextCtrl::JumpToNext, 11, {10, 12}},
    {{10, 12}, 11, "Match", &NyqTextCtrl::JumpToMatch, 13, {10, 12}},
    {{10, 12}, 13, "Match", &NyqTextCtrl::JumpToMatch, 11, {10, 12}},
    {{3, 5}, 6, "Previous", &NyqTextCtrl::JumpToPrevious, 15, {0, 14}},
    {{3, 5}, 6, "Next", &NyqTextCtrl::JumpToNext, 14, {7, 13}},
    {{3, 5}, 6, "Top", &NyqTextCtrl::JumpToTop, 15, {0, 14}},
    {{3, 5}, 6, "Higher", &NyqTextCtrl::JumpToHigher, 15, {0, 14}},
    {{3, 5}, 6, "Match", &NyqTextCtrl::JumpToMatch, 4, {3, 5}},
    {{0, 14}, 1, "Top", &NyqTextCtrl::JumpToTop, 1, {0, 14}},
    {{0, 14}, 1, "Higher", &NyqTextCtrl::JumpToHigher, 1, {0, 14}},
    {{0, 14}, 1, "Previous", &NyqTextCtrl::JumpToPrevious, 1, {0, 14}},
    {{0, 14}, 1, "Next", &NyqTextCtrl::JumpToNext, 4, {3, 5}},
    {{0, 14}, 15, "Next", &NyqTextCtrl::JumpToNext, 6, {3, 5}},
    // Nothing highlighted: nothing moves.
    {kNone, 2, "Top", &NyqTextCtrl::JumpToTop, 2, kNone},
    {kNone, 2, "Next", &NyqTextCtrl::JumpToNext, 2, kNone},
    {kNone, 2, "Match", &NyqTextCtrl::JumpToMatch, 2, kNone},
    // A pair still red, but the caret was put where no paren stands before it.
    {{10, 12}, 2, "Top", &NyqTextCtrl::JumpToTop, 2, {10, 12}},
    {{10, 12}, 2, "Higher", &NyqTextCtrl::JumpToHigher, 2, {10, 12}},
    {{10, 12}, 2, "Previous", &NyqTextCtrl::JumpToPrevious, 2, {10, 12}},
    {{10, 12}, 2, "Next", &NyqTextCtrl::JumpToNext, 2, {10, 12}},
    {{10, 12}, 2, "Match", &NyqTextCtrl::JumpToMatch, 2, {10, 12}},
    // The caret at the very start: no character before it.
    {{10, 12}, 0, "Previous", &NyqTextCtrl::JumpToPrevious, 0, {10, 12}},
    {{10, 12}, 0, "Match", &NyqTextCtrl::JumpToMatch, 0, {10, 12}},
};

TEST_F(EditorTest, MovesBySexpressionsFromTheHighlightedPair) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    mEditor->SetValue(kNested);
    ASSERT_EQ(probe.Pairs(), (Pairs{{0, 14}, {3, 5}, {7, 13}, {10, 12}}));
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(testing::Message() << c.name << " from caret " << c.caret << " with ("
                                        << c.highlight.first << ", " << c.highlight.second
                                        << ")");
        mEditor->SetInsertionPoint(c.caret);
        Settle();
        if (c.highlight != kNone) {
            mEditor->HighlightPair(c.highlight.first, c.highlight.second);
        } else if (probe.Highlight() != kNone) {
            // Only a character event clears a highlight; simulate what typing would leave.
            mEditor->HighlightPair(0, 14);
            mEditor->SetValue(kNested);
            mEditor->SetInsertionPoint(c.caret);
            Settle();
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = 'x';
            mEditor->GetEventHandler()->ProcessEvent(key);
        }
        ASSERT_EQ(probe.Highlight(), c.highlight);

        (mEditor->*c.move)();
        EXPECT_EQ(mEditor->GetInsertionPoint(), c.caretAfter);
        EXPECT_EQ(probe.Highlight(), c.highlightAfter);
        long from, to;
        mEditor->GetSelection(&from, &to);
        EXPECT_EQ(from, to) << "a move selected text";
        // The next idle check finds the caret after a paren of the same pair.
        Settle();
        EXPECT_EQ(probe.Highlight(), c.highlightAfter);
        EXPECT_EQ(RedPositions(), RedOf(c.highlightAfter));
    }
}

TEST_F(EditorTest, UnmatchedParenBeforeTheCaretHighlightsNothing) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    mEditor->SetValue(")(a) (");
    for (long caret : {1L, 6L}) {
        mEditor->SetInsertionPoint(caret);
        Settle();
        EXPECT_EQ(probe.Highlight(), kNone) << "caret " << caret;
    }
    mEditor->SetInsertionPoint(4);
    Settle();
    EXPECT_EQ(probe.Highlight(), Pair(1, 3));
}

// ---- keys ------------------------------------------------------------------------------------

TEST_F(EditorTest, KeysHighlightThePairBeforeTheCaretAndMoveItAlong) {
    Open();
    mEditor->SetValue("(a)(b)");
    mEditor->SetInsertionPoint(2);
    Settle();
    EXPECT_EQ(RedPositions(), std::vector<long>{});

    Press(WXK_RIGHT);  // caret after the first ')'
    EXPECT_EQ(mEditor->GetInsertionPoint(), 3);
    EXPECT_EQ(RedPositions(), (std::vector<long>{0, 2}));

    // Two pairs in a row: only the second stays red.
    Press(WXK_RIGHT);  // after the second '('
    EXPECT_EQ(RedPositions(), (std::vector<long>{3, 5}));
    Press(WXK_RIGHT);  // after 'b': the character event took the red away, nothing new
    EXPECT_EQ(RedPositions(), std::vector<long>{});
    Press(WXK_RIGHT);  // after the second ')'
    EXPECT_EQ(RedPositions(), (std::vector<long>{3, 5}));
}

TEST_F(EditorTest, CharacterEventRemovesTheHighlightBeforeTheKeyChangesTheText) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    mEditor->SetValue("(a)");
    mEditor->SetInsertionPoint(0);
    Settle();
    mEditor->HighlightPair(0, 2);
    ASSERT_EQ(RedPositions(), (std::vector<long>{0, 2}));

    // Typed before the pair: had the colour been taken away after the insertion, it would have
    // gone to 'x' and 'a', leaving the '(' (now at 1) red.
    Press('x');
    EXPECT_EQ(mEditor->GetValue(), "x(a)");
    EXPECT_EQ(RedPositions(), std::vector<long>{});
    EXPECT_EQ(probe.Highlight(), kNone);

    // After a ')' the pair shows; a key that leaves the caret after no paren leaves it black.
    mEditor->SetInsertionPoint(4);
    Settle();
    ASSERT_EQ(RedPositions(), (std::vector<long>{1, 3}));
    Press(' ');
    EXPECT_EQ(mEditor->GetValue(), "x(a) ");
    EXPECT_EQ(RedPositions(), std::vector<long>{});
}

TEST_F(EditorTest, FunctionKeysRunTheMovesFromTheMenuAccelerators) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    mEditor->SetValue(kNested);
    mEditor->SetInsertionPoint(11);
    Settle();
    ASSERT_EQ(probe.Highlight(), Pair(10, 12));

    const struct {
        int key;
        long caret;
        Pair pair;
    } steps[] = {
        {WXK_F10, 8, {7, 13}},   // Higher
        {WXK_F12, 11, {10, 12}}, // Next
        {WXK_F11, 8, {7, 13}},   // Previous
        {WXK_F9, 1, {0, 14}},    // Top
        {WXK_F8, 15, {0, 14}},   // Matching paren
        {WXK_F12, 6, {3, 5}},    // Next, landing after the close paren
    };
    for (const auto& s : steps) {
        Press(s.key);
        EXPECT_EQ(mEditor->GetInsertionPoint(), s.caret) << "F" << s.key - WXK_F1 + 1;
        EXPECT_EQ(probe.Highlight(), s.pair) << "F" << s.key - WXK_F1 + 1;
        EXPECT_EQ(RedPositions(), RedOf(s.pair)) << "F" << s.key - WXK_F1 + 1;
    }
    EXPECT_EQ(mEditor->GetValue(), kNested);
}

TEST_F(EditorTest, OutputViewNeverHighlights) {
    Open(kOutputStyle);
    NyqTextCtrlProbe probe(mEditor);
    mEditor->AppendText("(a)(b)\n");
    mEditor->SetInsertionPoint(3);
    Settle();
    Press(WXK_RIGHT);
    mEditor->SetInsertionPoint(6);
    Settle();
    EXPECT_EQ(probe.Pairs(), Pairs{});
    EXPECT_EQ(probe.Highlight(), kNone);
    EXPECT_EQ(RedPositions(), std::vector<long>{});
    EXPECT_FALSE(mEditor->CanUndo());
}

TEST_F(EditorTest, TextPutInWithChangeValueIsNotScannedUntilTheNextChange) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    mEditor->ChangeValue("(a)");
    mEditor->SetInsertionPoint(3);
    Settle();
    Press(WXK_LEFT);
    Press(WXK_RIGHT);
    EXPECT_EQ(RedPositions(), std::vector<long>{});

    Press(WXK_END);
    Press(' ');
    Press(WXK_LEFT);
    EXPECT_EQ(mEditor->GetInsertionPoint(), 3);
    EXPECT_EQ(RedPositions(), (std::vector<long>{0, 2}));
}

// ---- faults of the toolkit ------------------------------------------------------------------

// The recorded pair is not moved when the text changes without a key; taking its colour away
// later must not style positions past the end (the toolkit asserts, a dialog for a user).
TEST_F(EditorTest, StalePairPastTheEndIsLeftAlone) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    const struct {
        const char* what;
        std::function<void()> shorten;
    } changes[] = {
        {"a shorter text loaded", [this] { mEditor->SetValue("(x"); }},
        {"the text cleared", [this] { mEditor->Clear(); }},
        {"text removed", [this] { mEditor->Remove(1, 11); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        mEditor->SetValue("(a (b) (c))");
        mEditor->SetInsertionPoint(11);
        Settle();
        ASSERT_EQ(probe.Highlight(), Pair(0, 10));
        change.shorten();
        Settle();
        mEditor->JumpToMatch();
        mEditor->HighlightPair(0, 10);
        mEditor->SetInsertionPointEnd();
        Press('z');
        EXPECT_EQ(probe.Highlight(), kNone);
        EXPECT_EQ(RedPositions(), std::vector<long>{});
    }
}

// ---- the kept copy of the text ----------------------------------------------------------------

// The rebuild reads a copy of the text that follows the native buffer edit by edit; after any
// mix of edits it must equal GetValue(), and so must the pairs found in it.
TEST_F(EditorTest, KeptTextFollowsEveryKindOfEdit) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    ASSERT_TRUE(probe.KeepsText());
    std::mt19937 rng(7);
    const std::vector<wxString> pieces = {
        "(", ")", "\"", ";", "#|", "|#", "\n", "(defun f (x) (* x 2))\n", wxString::FromUTF8("é"),
        wxString::FromUTF8("\xF0\x9F\x98\x80"), wxString::FromUTF8("中文 (a)"), "  "};
    auto piece = [&] { return pieces[rng() % pieces.size()]; };
    auto somewhere = [&] { return long(rng() % (mEditor->GetLastPosition() + 1)); };

    for (int step = 0; step < 300; ++step) {
        const int kind = int(rng() % 9);
        switch (kind) {
            case 0:
                mEditor->SetInsertionPoint(somewhere());
                mEditor->WriteText(piece());
                break;
            case 1: {
                long a = somewhere(), b = somewhere();
                mEditor->Remove(std::min(a, b), std::max(a, b));
                break;
            }
            case 2: {
                long a = somewhere(), b = somewhere();
                mEditor->Replace(std::min(a, b), std::max(a, b), piece() + piece());
                break;
            }
            case 3:
                mEditor->AppendText(piece());
                break;
            case 4:
                if (rng() % 4 == 0) {
                    mEditor->SetValue(piece() + piece() + piece());
                } else if (rng() % 3 == 0) {
                    mEditor->ChangeValue(piece());
                }
                break;
            case 5: {
                // Freezing swaps the native buffer out of the view; edits go on meanwhile.
                mEditor->Freeze();
                mEditor->SetInsertionPoint(somewhere());
                mEditor->WriteText(piece());
                mEditor->Thaw();
                break;
            }
            case 6:
                if (step % 5 == 0) {
                    mEditor->SetInsertionPoint(somewhere());
                    Press(rng() % 2 ? int('(') : WXK_BACK);
                }
                break;
            case 7:
                if (step % 5 == 0 && wxTheClipboard->Open()) {
                    wxTheClipboard->SetData(new wxTextDataObject(piece() + piece()));
                    wxTheClipboard->Close();
                    const wxString before = mEditor->GetValue();
                    long a = somewhere(), b = somewhere();
                    mEditor->SetSelection(std::min(a, b), std::max(a, b));
                    mEditor->Paste();
                    WaitFor([&] { return mEditor->GetValue() != before; }, 1000);
                }
                break;
            case 8:
                mEditor->Undo();
                if (rng() % 2) {
                    mEditor->Redo();
                }
                break;
        }
        const wxString value = mEditor->GetValue();
        std::string expected(value.length(), '\0');
        std::transform(value.wc_str(), value.wc_str() + value.length(), expected.begin(), ScanByte);
        ASSERT_EQ(probe.KeptText(), expected) << "after step " << step << " of kind " << kind;
        mEditor->MarkDirty();
        ASSERT_EQ(probe.Pairs(), ScanOf(value)) << "after step " << step;
    }
}

}  // namespace
