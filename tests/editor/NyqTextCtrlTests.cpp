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
#include <wx/uiaction.h>

#include "editor/HighlightColour.h"
#include "editor/ParenScan.h"
#include "tests/editor/EditorFixture.h"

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
                                        << c.highlight.first << ", " << c.highlight.second << ")");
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
        {WXK_F10, 8, {7, 13}},    // Higher
        {WXK_F12, 11, {10, 12}},  // Next
        {WXK_F11, 8, {7, 13}},    // Previous
        {WXK_F9, 1, {0, 14}},     // Top
        {WXK_F8, 15, {0, 14}},    // Matching paren
        {WXK_F12, 6, {3, 5}},     // Next, landing after the close paren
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
    // Nothing is ever scanned in it, so it keeps no copy of its text either.
    EXPECT_FALSE(probe.KeepsText());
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

// ---- appending ------------------------------------------------------------------------------

// What a position shows, as the toolkit reports it.
std::string StyleAt(wxTextCtrl* text, long pos) {
    wxTextAttr attr;
    if (!text->GetStyle(pos, attr)) {
        return "no style";
    }
    const wxFont font = attr.GetFont();
    return wxString::Format("%s %d %d %d %d %d fg %s bg %s", font.GetFaceName(),
                            font.GetPointSize(), int(font.GetWeight()), int(font.GetStyle()),
                            int(font.GetUnderlined()), int(font.GetStrikethrough()),
                            attr.GetTextColour().GetAsString(wxC2S_HTML_SYNTAX),
                            attr.GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX))
        .ToStdString();
}

// AppendText takes its own way into the native buffer; the text and every character's style
// must come out as the toolkit's own AppendText leaves them, in both panes' styles, whatever
// the default style, and a style set afterwards must show over it as over the toolkit's.
TEST_F(EditorTest, AppendsTextAndStylesAsTheToolkitDoes) {
    Open();
    const wxFont sans(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    const wxFont mono(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).Bold().Italic());
    wxTextAttr font, colours, both, underlined;
    font.SetFont(sans);
    colours.SetTextColour(wxColour(0, 0, 160));
    colours.SetBackgroundColour(wxColour(255, 255, 200));
    both.SetFont(mono);
    both.SetTextColour(wxColour(0, 120, 0));
    underlined.SetFont(sans.Underlined().Strikethrough());
    const struct {
        const char* name;
        wxTextAttr style;
    } styles[] = {{"none", wxTextAttr()},     {"font", font},
                  {"colours", colours},       {"font and colours", both},
                  {"underlined", underlined}, {"font again", font}};
    const std::vector<wxString> lines = {"(print 1)\n",
                                         wxString::FromUTF8("é and \xF0\x9F\x98\x80\n"), "\n",
                                         "no newline", " then more\n"};

    for (const long style : {kOutputStyle, kScriptStyle}) {
        SCOPED_TRACE(style == kOutputStyle ? "output view" : "script editor");
        auto* ours = new NyqTextCtrl(mFrame, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxSize(300, 200), style);
        auto* theirs = new wxTextCtrl(mFrame, wxID_ANY, wxEmptyString, wxPoint(0, 200),
                                      wxSize(300, 200), style);
        for (const auto& s : styles) {
            ours->SetDefaultStyle(s.style);
            theirs->SetDefaultStyle(s.style);
            for (const wxString& line : lines) {
                ours->AppendText(line);
                theirs->AppendText(line);
            }
        }
        // The style waits for the next turn of the event loop, which gives it before drawing.
        EXPECT_TRUE(NyqTextCtrlProbe(ours).StylePending());
        Settle();
        EXPECT_FALSE(NyqTextCtrlProbe(ours).StylePending());
        ASSERT_EQ(ours->GetValue(), theirs->GetValue());
        const long n = theirs->GetLastPosition();
        ASSERT_EQ(ours->GetLastPosition(), n);
        for (long p = 0; p < n; ++p) {
            ASSERT_EQ(StyleAt(ours, p), StyleAt(theirs, p)) << "at " << p;
        }
        wxTextAttr red;
        red.SetTextColour(*wxRED);
        wxTextAttr big;
        big.SetFont(wxFontInfo(16).Family(wxFONTFAMILY_ROMAN));
        for (wxTextCtrl* text : {static_cast<wxTextCtrl*>(ours), theirs}) {
            text->SetStyle(3, n - 3, red);
            text->SetStyle(n / 2, n - 1, big);
        }
        for (long p = 0; p < n; ++p) {
            ASSERT_EQ(StyleAt(ours, p), StyleAt(theirs, p)) << "at " << p << " restyled";
        }
        ours->Destroy();
        theirs->Destroy();
    }
}

// An append changes the text as a program's change does (a text event, no modified flag) and
// leaves the caret and the selection where the user put them; a caret at the end stays there.
TEST_F(EditorTest, AppendLeavesCaretAndSelectionAlone) {
    for (const long style : {kOutputStyle, kScriptStyle}) {
        SCOPED_TRACE(style == kOutputStyle ? "output view" : "script editor");
        Open(style);
        int events = 0;
        mEditor->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
            ++events;
            e.Skip();
        });
        mEditor->ChangeValue("abc\ndef\n");
        mEditor->SetSelection(1, 6);
        mEditor->AppendText("ghi\n");
        mEditor->AppendText(wxString::FromUTF8("\xF0\x9F\x98\x80\n"));
        EXPECT_EQ(mEditor->GetValue(), wxString::FromUTF8("abc\ndef\nghi\n\xF0\x9F\x98\x80\n"));
        long from = -1, to = -1;
        mEditor->GetSelection(&from, &to);
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, 6);
        EXPECT_EQ(events, 2);
        if (style == kOutputStyle) {
            // (The frame marks the script editor dirty on every text event, as the window does.)
            EXPECT_FALSE(mEditor->IsModified());
        }

        mEditor->SetInsertionPointEnd();
        mEditor->AppendText("jkl");
        EXPECT_EQ(mEditor->GetInsertionPoint(), mEditor->GetLastPosition());
        Settle();
        mFrame->Destroy();
        Settle();
    }
}

// The output view follows what is printed while it shows the end, and stays where the user
// scrolled otherwise.
TEST_F(EditorTest, ViewFollowsTheEndOnlyWhileItShowsIt) {
    Open(kOutputStyle);
    auto shown = [this](long pos) {
        const wxPoint at = mEditor->PositionToCoords(pos);
        return at.y >= 0 && at.y < mEditor->GetClientSize().y;
    };
    // The view's scrolling is animated: wait until it has come to rest at the bottom.
    auto atEnd = [&] {
        return mEditor->GetScrollPos(wxVERTICAL) + mEditor->GetScrollThumb(wxVERTICAL) >=
                   mEditor->GetScrollRange(wxVERTICAL) &&
               shown(mEditor->GetLastPosition()) && !shown(0);
    };
    auto print = [this](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            mEditor->AppendText(wxString::Format("line %d\n", i));
        }
    };
    print(0, 400);
    EXPECT_TRUE(WaitFor(atEnd));

    // Printing in bursts between turns of the event loop, as a running script does.
    for (int burst = 0; burst < 5; ++burst) {
        print(400 + burst * 50, 50);
        Settle(1);
    }
    EXPECT_TRUE(WaitFor(atEnd));

    mEditor->ShowPosition(0);
    ASSERT_TRUE(WaitFor([&] { return shown(0) && mEditor->GetScrollPos(wxVERTICAL) == 0; }));
    print(650, 200);
    Settle();
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(mEditor->GetScrollPos(wxVERTICAL), 0);

    mEditor->ShowPosition(mEditor->GetLastPosition());
    ASSERT_TRUE(WaitFor(atEnd));
    print(850, 200);
    EXPECT_TRUE(WaitFor(atEnd));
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

// Asked for the pair already red, the control repaints nothing, unless something may have
// taken the colour away meanwhile: another style over it, or an edit at the pair's place.
TEST_F(EditorTest, SamePairIsRepaintedOnlyWhenItsColourMayBeGone) {
    Open();
    mEditor->SetValue("(a) b");
    mEditor->SetInsertionPoint(3);
    Settle();
    ASSERT_EQ(RedPositions(), (std::vector<long>{0, 2}));
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a style over the pair",
         [this] {
             wxTextAttr blue;
             blue.SetTextColour(*wxBLUE);
             mEditor->SetStyle(0, 3, blue);
         }},
        {"the open paren typed over", [this] { mEditor->Replace(0, 1, "("); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_NE(RedPositions(), (std::vector<long>{0, 2}));
        mEditor->HighlightPair(0, 2);
        EXPECT_EQ(RedPositions(), (std::vector<long>{0, 2}));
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
    const std::vector<wxString> pieces = {"(",
                                          ")",
                                          "\"",
                                          ";",
                                          "#|",
                                          "|#",
                                          "\n",
                                          "(defun f (x) (* x 2))\n",
                                          wxString::FromUTF8("é"),
                                          wxString::FromUTF8("\xF0\x9F\x98\x80"),
                                          wxString::FromUTF8("中文 (a)"),
                                          "  "};
    auto piece = [&] { return pieces[rng() % pieces.size()]; };
    auto somewhere = [&] { return long(rng() % (mEditor->GetLastPosition() + 1)); };

    for (int step = 0; step < 300; ++step) {
        const int kind = int(rng() % 10);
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
            case 9: {
                // A read-only control keeps no copy; made editable again, it takes one.
                mEditor->SetEditable(false);
                mEditor->AppendText(piece());
                long a = somewhere(), b = somewhere();
                mEditor->Remove(std::min(a, b), std::max(a, b));
                mEditor->SetInsertionPoint(somewhere());
                mEditor->WriteText(piece());
                mEditor->SetEditable(true);
                break;
            }
        }
        const wxString value = mEditor->GetValue();
        std::string expected(value.length(), '\0');
        std::transform(value.wc_str(), value.wc_str() + value.length(), expected.begin(), ScanByte);
        ASSERT_EQ(probe.KeptText(), expected) << "after step " << step << " of kind " << kind;
        mEditor->MarkDirty();
        ASSERT_EQ(probe.Pairs(), ScanOf(value)) << "after step " << step;
    }
}

// A stretch tracked for the locations of errors keeps covering its text through edits before,
// after and inside it, undo and typing; a text taken afresh or replaced drops it.
TEST_F(EditorTest, TrackedStretchesFollowTheirText) {
    Open();
    const wxString defun = "(defun twice (x) (* 2 x))";
    mEditor->SetValue("(print 1)\n" + defun + "\n(print 2)\n");
    TrackedRanges ranges;
    mEditor->TrackRanges(&ranges);
    const size_t id = ranges.Add(10, 10 + long(defun.length()));
    auto tracked = [&] {
        const TrackedRanges::Range r = ranges.Get(id);
        return r.Dropped() ? wxString("(dropped)") : mEditor->GetRange(r.start, r.end);
    };
    mEditor->SetInsertionPoint(0);
    mEditor->WriteText("; first\n");
    EXPECT_EQ(defun, tracked());
    mEditor->AppendText("(print 3)\n");
    mEditor->Replace(0, 2, wxString::FromUTF8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(defun, tracked());
    mEditor->Undo();
    mEditor->Undo();
    EXPECT_EQ(defun, tracked());
    // Typing inside it: the stretch grows with its text.
    mEditor->SetInsertionPoint(ranges.Get(id).start + 6);
    Press('s');
    EXPECT_EQ("(defuns twice (x) (* 2 x))", tracked());
    Press(WXK_BACK);
    EXPECT_EQ(defun, tracked());
    // Edits a read-only control does not see: the stretch cannot follow them.
    mEditor->SetEditable(false);
    mEditor->Remove(0, 3);
    mEditor->SetEditable(true);
    mEditor->WriteText("x");
    EXPECT_EQ("(dropped)", tracked());
    const size_t again = ranges.Add(5, 9);
    mEditor->SetValue("new text");
    EXPECT_TRUE(ranges.Get(again).Dropped());
    EXPECT_FALSE(ranges.AnyLeft());
    mEditor->UntrackRanges(&ranges);
    const size_t untracked = ranges.Add(0, 3);
    mEditor->SetValue("other");
    EXPECT_FALSE(ranges.Get(untracked).Dropped());
}

// The output view tells which line the user chose, by a double click or Enter; the script
// editor does not.
TEST_F(EditorTest, OutputViewTellsWhichLineIsChosen) {
    for (const bool output : {true, false}) {
        SCOPED_TRACE(output ? "output view" : "script editor");
        Open(output ? kOutputStyle : kScriptStyle);
        mEditor->ChangeValue("first\nerror: here\n  at line 3: in F\nlast");
        Settle();  // laid out: the positions of characters are known
        std::vector<int> chosen;
        mFrame->Bind(wxEVT_NYQ_LINE_CHOSEN,
                     [&](wxCommandEvent& e) { chosen.push_back(e.GetInt()); });
        // A double click in the middle of a character of line 2.
        const wxPoint at = mEditor->PositionToCoords(mEditor->XYToPosition(4, 2));
        const wxPoint next = mEditor->PositionToCoords(mEditor->XYToPosition(4, 3));
        wxUIActionSimulator mouse;
        mouse.MouseMove(mEditor->ClientToScreen(wxPoint(at.x + 2, (at.y + next.y) / 2)));
        mouse.MouseDblClick();
        WaitFor([&] { return !chosen.empty(); }, 1000);
        mEditor->SetInsertionPoint(mEditor->XYToPosition(2, 1));
        Press(WXK_RETURN);
        Settle();
        if (output) {
            EXPECT_EQ((std::vector<int>{2, 1}), chosen);
        } else {
            EXPECT_TRUE(chosen.empty());
        }
        mFrame->Destroy();
        Settle();
    }
}

// The index is updated edit by edit, rescanning only around each change; after every step of
// long random sessions in a big script it must equal a fresh whole pass over GetValue(). The
// steps reach far: quotes and comment openers typed or removed far from the end, deletions over
// many parens, pastes, undo and redo of big steps, a whole new value.
TEST_F(EditorTest, IndexEqualsAWholePassAfterEveryEdit) {
    Open();
    NyqTextCtrlProbe probe(mEditor);
    std::mt19937 rng(13);
    wxString code;
    for (int i = 0; code.length() < 30000; ++i) {
        code += wxString::Format(
            "(defun f%d (x) ; shape %d\n  (let ((y \"a (b\")) (* x (+ y %d))))\n"
            "#| old (version) |#\n",
            i, i, i);
    }
    const std::vector<wxString> pieces = {"(",
                                          ")",
                                          "\"",
                                          ";",
                                          "#|",
                                          "|#",
                                          "#",
                                          "|",
                                          "\n",
                                          "x",
                                          wxString::FromUTF8("é"),
                                          wxString::FromUTF8("\xF0\x9F\x98\x80"),
                                          wxString::FromUTF8("中 (a)"),
                                          "(mult (osc 60) 0.5)",
                                          "))",
                                          "((",
                                          "; (\n"};
    auto piece = [&] { return pieces[rng() % pieces.size()]; };
    auto somewhere = [&] { return long(rng() % (mEditor->GetLastPosition() + 1)); };
    mEditor->SetValue(code);

    for (int step = 0; step < 2500; ++step) {
        const int kind = int(rng() % 12);
        switch (kind) {
            case 0:
            case 1:
                mEditor->SetInsertionPoint(somewhere());
                mEditor->WriteText(piece());
                break;
            case 2: {
                // Deletions from a character to thousands, over many parens.
                const long a = somewhere();
                const long n = rng() % 3 == 0 ? long(rng() % 3000) : long(rng() % 3);
                mEditor->Remove(a, std::min(a + n, mEditor->GetLastPosition()));
                break;
            }
            case 3: {
                const long a = somewhere(), b = somewhere();
                mEditor->Replace(std::min(a, b), std::min(std::min(a, b) + 200, std::max(a, b)),
                                 piece());
                break;
            }
            case 4:
            case 5:
                mEditor->Undo();
                break;
            case 6:
                mEditor->Redo();
                break;
            case 7:
                if (rng() % 20 == 0) {
                    mEditor->SetValue(code.Mid(rng() % 1000, 5000 + rng() % 25000));
                } else if (rng() % 20 == 0) {
                    mEditor->ChangeValue(code.Left(rng() % 8000));
                }
                break;
            case 8:
                if (step % 4 == 0 && wxTheClipboard->Open()) {
                    wxTheClipboard->SetData(new wxTextDataObject(
                        rng() % 2 ? code.Mid(rng() % 20000, rng() % 3000) : piece() + piece()));
                    wxTheClipboard->Close();
                    const wxString before = mEditor->GetValue();
                    const long a = somewhere();
                    mEditor->SetSelection(
                        a, std::min(a + long(rng() % 50), mEditor->GetLastPosition()));
                    mEditor->Paste();
                    WaitFor([&] { return mEditor->GetValue() != before; }, 1000);
                }
                break;
            case 9:
                if (step % 8 == 0) {
                    mEditor->SetInsertionPoint(somewhere());
                    const int keys[] = {'(', ')', '"',      ';',        '#',
                                        '|', 'a', WXK_BACK, WXK_DELETE, WXK_RETURN};
                    Press(keys[rng() % std::size(keys)]);
                }
                break;
            default:
                // A quote or a comment opener far from the end of the text, and later its undo.
                mEditor->SetInsertionPoint(long(rng() % (1 + mEditor->GetLastPosition() / 10)));
                mEditor->WriteText(rng() % 2 ? "\"" : rng() % 2 ? "#|" : ";");
                break;
        }
        // As the window does on a text event (ChangeValue sends none).
        mEditor->MarkDirty();
        const wxString value = mEditor->GetValue();
        ASSERT_EQ(probe.Pairs(), ScanOf(value)) << "after step " << step << " of kind " << kind;
        ASSERT_EQ(probe.IndexProblem(), "") << "after step " << step << " of kind " << kind;
    }
}

// The colours follow the theme: a pair whose highlight is taken away shows the colour the rest of
// the text has (the theme's; the old stock black vanished on a dark one), and the red can be read
// on the theme's background. Runs under the default theme and again, as a test of its own, under
// GTK_THEME=Adwaita:dark, where the old stock black made the parens vanish.
TEST_F(EditorTest, ColoursFollowTheTheme) {
    Open();
    auto rgb = [](const wxColour& c) { return Rgb{c.Red(), c.Green(), c.Blue()}; };
    const wxColour fg = mEditor->GetForegroundColour();
    const wxColour bg = mEditor->GetBackgroundColour();
    if (wxString(wxGetenv("GTK_THEME")).Contains(":dark")) {
        // The dark theme really is in force: light text on a dark background.
        EXPECT_LT(Contrast(rgb(bg), {0, 0, 0}), 3.0) << bg.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_GT(Contrast(rgb(fg), {0, 0, 0}), 7.0) << fg.GetAsString(wxC2S_HTML_SYNTAX);
    }
    mEditor->SetValue("(a) b");
    wxTextAttr plain;
    ASSERT_TRUE(mEditor->GetStyle(4, plain));
    mEditor->SetInsertionPoint(3);
    Settle();
    wxTextAttr red;
    ASSERT_TRUE(mEditor->GetStyle(0, red));
    ASSERT_TRUE(red.HasTextColour());
    EXPECT_GE(Contrast(rgb(red.GetTextColour()), rgb(bg)), kReadableContrast);
    EXPECT_EQ(red.GetTextColour(), wxColour(255, 0, 0)) << "stock red reads on this theme";

    Press(WXK_END);  // a character event takes the highlight away
    for (long pos : {0L, 2L}) {
        wxTextAttr after;
        ASSERT_TRUE(mEditor->GetStyle(pos, after));
        // As the rest of the text: no colour of its own (the control's is drawn), or that one.
        EXPECT_EQ(after.HasTextColour(), plain.HasTextColour()) << "at " << pos;
        const wxColour shown = after.HasTextColour() ? after.GetTextColour() : fg;
        EXPECT_EQ(shown.GetAsString(wxC2S_HTML_SYNTAX), fg.GetAsString(wxC2S_HTML_SYNTAX))
            << "at " << pos;
    }
    EXPECT_GE(Contrast(rgb(fg), rgb(bg)), 4.5);
}

}  // namespace

// The output view counts and cuts lines where GTK's buffer breaks them: at "\n", "\r", "\r\n"
// (one break, ending with its line feed) and U+2029.
TEST_F(EditorTest, LineBreaksAreCountedAsTheBufferBreaksLines) {
    struct Case {
        const wchar_t* text;
        long lines;
        long lineFeeds, returns, paragraphs;  // the breaks, by the character that ends them
    };
    const Case cases[] = {
        {L"", 1, 0, 0, 0},
        {L"a\nb", 2, 1, 0, 0},
        {L"a\rb\r\nc\n", 4, 2, 1, 0},
        {L"\r\r\n\n\r", 5, 2, 2, 0},
        {L"a\u2029b\u2028c", 2, 0, 0, 1},
    };
    Open(kOutputStyle);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        mEditor->ChangeValue(c.text);
        EXPECT_EQ(c.lines, mEditor->GetTextLineCount());
        EXPECT_EQ(c.lineFeeds, mEditor->CountLineBreaks(0, c.lines, '\n'));
        EXPECT_EQ(c.returns, mEditor->CountLineBreaks(0, c.lines, '\r'));
        EXPECT_EQ(c.paragraphs, mEditor->CountLineBreaks(0, c.lines, wxChar(0x2029)));
        // Line by line, the breaks add up to the same.
        long each = 0;
        for (long line = 0; line < c.lines; ++line) {
            each += mEditor->CountLineBreaks(line, line + 1, '\n');
        }
        EXPECT_EQ(c.lineFeeds, each);
    }
    // Leading lines replaced: the new first line ends with a line feed, whatever ended the old.
    mEditor->ChangeValue("a\rb\rc\nd");
    mEditor->ReplaceLeadingLines(1, "[x]");
    EXPECT_EQ("[x]\nb\rc\nd", mEditor->GetValue());
    mEditor->ReplaceLeadingLines(3, "[y]");
    EXPECT_EQ("[y]\nd", mEditor->GetValue());
}
