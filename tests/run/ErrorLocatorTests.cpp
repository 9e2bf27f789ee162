// Telling where a script went wrong, without a window or an interpreter: places, the balance
// check's messages, the chunks of the copy, the location mark, definitions and summaries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "run/ErrorLocator.h"

namespace {

// Indexed bundles a script with the gap-buffer copy and the paren index built over it, so each
// case gets its own consistent set. The two maps are declared before index because members are
// initialized in declaration order, and index's initializer uses them.
struct Indexed {
    std::wstring text;
    ParenMap openToClose, closeToOpen;
    ParenIndex index{openToClose, closeToOpen};
    GapText scan;
    explicit Indexed(const std::wstring& t) : text(t) {
        // The gap text is filled before Refresh, because Refresh reads from scan; refreshing first
        // would index an empty copy.
        scan.Assign(text);
        index.Refresh(scan);
    }
};

// Returns the covered text, or "(none)" for a negative start, which is what a balanced check
// leaves. For example, in "(a)\r(b" the stretch {4, 5} gives "(".
std::wstring Slice(const std::wstring& text, TextStretch s) {
    return s.start < 0 ? L"(none)" : text.substr(size_t(s.start), size_t(s.end - s.start));
}

TEST(ErrorLocatorTest, PlacesCountLinesAsTheTextViewShowsThem) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t pos;
        long line, column;
    };
    const Case cases[] = {
        {"start", L"abc", 0, 1, 1},
        {"in the first line", L"abc\ndef", 2, 1, 3},
        {"after a newline", L"abc\ndef", 5, 2, 2},
        {"after a lone carriage return", L"abc\rdef", 5, 2, 2},
        {"after a carriage return and newline", L"abc\r\ndef", 6, 2, 2},
        {"after a paragraph separator", L"a\u2029b", 2, 2, 1},
        {"characters, not bytes", L"\u00e9\U0001F600x", 2, 1, 3},
        {"past the end", L"a\nb", 99, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextPlace place = PlaceOf(c.text, c.pos);
        EXPECT_EQ(c.line, place.line);
        EXPECT_EQ(c.column, place.column);
    }
}

TEST(ErrorLocatorTest, TheBalanceCheckSaysWhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring selected;  // what the check selects, "(none)" when balanced
        long at;                // where it starts
        std::wstring message;
    };
    const Case cases[] = {
        {"balanced", L"(a)\n(b \"(\" ; (\n #| ( |#)\n", L"(none)", -1, L""},
        {"a '(' never closed, the form after it in the first column",
         L"(print 1)\n(defun f (x)\n  (* x 2)\n(print (f 2))\n", L"(", 10,
         L"Unbalanced: the \"(\" at line 2, column 1 is never closed; it probably ends before "
         L"line 4."},
        {"a '(' never closed, nothing after it", L"  (a (b)", L"(", 2,
         L"Unbalanced: the \"(\" at line 1, column 3 is never closed."},
        {"the outermost of several", L"(a\n (b\n", L"(", 0,
         L"Unbalanced: the \"(\" at line 1, column 1 is never closed."},
        {"a ')' too many", L"(a)\n(b))\n(c))", L")", 7,
         L"Unbalanced: the \")\" at line 2, column 4 closes nothing."},
        {"the first of a ')' and a '('", L"x)\n(", L")", 1,
         L"Unbalanced: the \")\" at line 1, column 2 closes nothing."},
        {"parens in a string and a comment count for nothing", L"(a \"(\")\n; (\n#| ) |#",
         L"(none)", -1, L""},
        {"a string never closed", L"(a)\n(print \"abc)\n", L"\"", 11,
         L"Unbalanced: the string that begins at line 2, column 8 is never closed."},
        {"a comment never closed", L"(a)\n  #| note\n(b)", L"#|", 6,
         L"Unbalanced: the comment \"#|\" at line 2, column 3 is never closed."},
        {"lines after a lone carriage return", L"(a)\r(b", L"(", 4,
         L"Unbalanced: the \"(\" at line 2, column 1 is never closed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed d(c.text);
        const Imbalance imbalance =
            CheckBalance(d.index, d.scan, [&](long pos) { return PlaceOf(d.text, size_t(pos)); });
        EXPECT_EQ(c.selected, Slice(d.text, imbalance.where));
        EXPECT_EQ(c.at, imbalance.where.start);
        EXPECT_EQ(c.message, imbalance.message);
    }
}

// The plan as text: each chunk's forms between brackets, "*" after an uncounted chunk, and
// the separators' positions.
std::wstring Describe(const Indexed& d, const ChunkPlan& plan) {
    std::wstring out;
    for (const ChunkPlan::Chunk& chunk : plan.chunks) {
        out += L"[";
        // A chunk owns plan.forms[first, first + count), and the forms are joined with "|" inside
        // its brackets.
        for (size_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
            out += (i > chunk.first ? L"|" : L"") + Slice(d.text, plan.forms[i]);
        }
        out += chunk.counted ? L"]" : L"]*";
    }
    for (const size_t at : plan.breaks) {
        out += L" @" + std::to_wstring(at);
    }
    return out;
}

// A separator follows a pair only when a non-pair comes next at top level. A chunk is counted only
// when it holds nothing but pairs. In "(a)\n(b)\ns\n", "(b)" takes positions 4–6, so the break is
// @7.
TEST(ErrorLocatorTest, ChunksAreCountedWhereOnlyPairsStandAtTopLevel) {
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring plan;
    };
    // A string at top level makes one uncounted chunk and no break, even though a pair follows it;
    // the "(" inside the string also counts for nothing.
    const Case cases[] = {
        {"nothing", L"", L"[]"},
        {"pairs, comments and blanks only: no separator", L"(a)\n; c\n(b (c))  #| x |#\n(d)\n",
         L"[(a)|(b (c))|(d)]"},
        {"an atom at the end", L"(a)\n(b)\ns\n", L"[(a)|(b)][s]* @7"},
        {"an atom in the middle", L"(a) x (b) (c)", L"[(a)][x (b)]*[(c)] @3 @9"},
        {"a quoted pair", L"(a)\n'(b)\n(c)", L"[(a)]['(b)]*[(c)] @3 @8"},
        {"a string at top level", L"\"(\" (a)", L"[\"(\" (a)]*"},
        {"a feature expression stays with its form", L"(a) #+(and) (b) (c)",
         L"[(a)][#+(and) (b)]*[(c)] @3 @15"},
        {"only atoms", L" x y ", L"[x y]*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed d(c.text);
        EXPECT_EQ(c.plan, Describe(d, PlanChunks(d.index, d.scan)));
    }
}

TEST(ErrorLocatorTest, TheRunsPlaceIsAForm) {
    Indexed d(L"(a)\n(b)\ns\n(c) (d)");
    const ChunkPlan plan = PlanChunks(d.index, d.scan);
    // Separators go after pairs only: [(a) (b)] [s (c)] [(d)].
    EXPECT_EQ(L"(b)", Slice(d.text, plan.forms[size_t(plan.FormIndex(0, 2))]));
    EXPECT_EQ(L"s\n(c)", Slice(d.text, plan.forms[size_t(plan.FormIndex(1, 1))]));
    EXPECT_EQ(L"s\n(c)", Slice(d.text, plan.forms[size_t(plan.FormIndex(1, 2))]));
    EXPECT_EQ(L"(d)", Slice(d.text, plan.forms[size_t(plan.FormIndex(2, 1))]));
    // A datum past the chunk's count, a chunk past the last one, or datum 0 all give -1.
    EXPECT_EQ(-1, plan.FormIndex(0, 3));
    EXPECT_EQ(-1, plan.FormIndex(3, 1));
    EXPECT_EQ(-1, plan.FormIndex(0, 0));
}

TEST(ErrorLocatorTest, TheLocationMarkIsRead) {
    Where w;
    // The mark reads "chunk datum", a tab, the frame names separated by spaces, a tab, then the
    // error text as the tail.
    ASSERT_TRUE(ParseWhere("2 5\t THRICE TWICE\tbad argument type - 21", &w));
    EXPECT_EQ(2, w.chunk);
    EXPECT_EQ(5, w.datum);
    EXPECT_EQ((std::vector<std::string>{"THRICE", "TWICE"}), w.frames);
    EXPECT_EQ("bad argument type - 21", w.tail);
    ASSERT_TRUE(ParseWhere("0 1\t\t", &w));
    EXPECT_TRUE(w.frames.empty());
    EXPECT_EQ("", w.tail);
    // The mark is rejected when the chunk is not a number, the datum is missing, or the tabs are
    // missing.
    EXPECT_FALSE(ParseWhere("x 1\t\t", &w));
    EXPECT_FALSE(ParseWhere("1\t\t", &w));
    EXPECT_FALSE(ParseWhere("1 2", &w));
}

TEST(ErrorLocatorTest, TheScriptsFramesAreTheOnesItsDefinitionsMade) {
    // Kettova's own frames come first; then the error's, innermost first.
    const std::string trace =
        "Function: #<Subr-BAKTRACE: #0x1>\nArguments:\n  100\n"
        "Function: #<Closure-KETTOVA:ON-BREAK: #0x2>\n"
        "Function: #<Subr-CAR: #0x3>\nArguments:\n  5\n"
        "Function: #<Closure-TWICE: #0x40>\nArguments:\n  5\n  \"a\\nb\"\n"
        "Function: #<FSubr-LET: #0x5>\nArguments:\n  ((Z 7))\n"
        "Function: #<Closure-TWICE: #0x99>\nArguments:\n  1\n"  // an flet of the same name
        "Function: #<Closure-OUTER: #0x50>\nArguments:\n  (1 2 3 1 2 3 1 2";  // cut short
    // Each definition line reads "chunk datum closure". Frames are matched by the closure's
    // printed identity, not by its name alone, so TWICE at #0x99 finds no definition.
    const std::string defs =
        "3 1 #<Closure-OUTER: #0x50>\n0 2 #<Closure-TWICE: #0x40>\n0 1 #<Closure-GONE: #0x60>\n";
    const std::vector<ScriptFrame> frames = ScriptFrames(trace, defs);
    // Only TWICE (#0x40) and OUTER (#0x50) match. CAR and LET are Subr and FSubr frames, and GONE
    // never appears in the trace.
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ("TWICE", frames[0].name);
    EXPECT_EQ(0, frames[0].chunk);
    EXPECT_EQ(2, frames[0].datum);
    EXPECT_EQ((std::vector<std::string>{"5", "\"a\\nb\""}), frames[0].args);
    EXPECT_FALSE(frames[0].cut);
    EXPECT_EQ("OUTER", frames[1].name);
    EXPECT_EQ(3, frames[1].chunk);
    // OUTER's argument list is cut off at the end of the trace, so its frame is marked cut.
    EXPECT_TRUE(frames[1].cut);
    // Frames before Kettova's handler are not the error's; no definitions, no frames.
    EXPECT_TRUE(ScriptFrames("Function: #<Closure-TWICE: #0x40>\n", defs).empty());
    EXPECT_TRUE(ScriptFrames(trace, "").empty());
}

TEST(ErrorLocatorTest, ArgumentsAreNamedAndShortened) {
    struct Case {
        const char* definition;
        std::vector<std::string> args;
        bool cut;
        const char* named;
    };
    // At 202 characters, this list is longer than the 80 that are kept, so its expected line is
    // built at the bottom of the loop.
    const std::string longList = "(" + std::string(200, '1') + ")";
    // &optional parameters pair with arguments in order, &rest gathers what is left into a list,
    // &key arguments appear as "keys = (...)", and &aux names are skipped. A cut argument ends in
    // "...".
    const Case cases[] = {
        {"(defun twice (x) (* 2 x))", {"\"a\""}, false, "x = \"a\""},
        {"(DEFUN f (a &optional (b 2) c) a)", {"1", "2"}, false, "a = 1, b = 2"},
        {"(defun f (a &rest more) a)", {"1", "2", "3"}, false, "a = 1, more = (2 3)"},
        {"(defun f (a &key k) a)", {"1", ":K", "2"}, false, "a = 1, keys = (:K 2)"},
        {"(defun f (a &aux (n 0)) a)", {"1"}, false, "a = 1"},
        {"(defun f (a b) a)", {longList}, false, nullptr},
        {"(defun f (a) a)", {"(1 2 3"}, true, "a = (1 2 3..."},
        {"(defmacro m (x) x)", {"(+ 1 2)"}, false, "x = (+ 1 2)"},
        {"(defun f () 1)", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        ScriptFrame frame;
        frame.args = c.args;
        frame.cut = c.cut;
        const std::string named = NamedArguments(LambdaListOf(c.definition), frame);
        if (c.named) {
            EXPECT_EQ(c.named, named);
        } else {
            EXPECT_EQ("a = " + longList.substr(0, 80) + "...", named);
        }
    }
}

TEST(ErrorLocatorTest, FindsTheDefinitionInForceWhereTheRunStopped) {
    Indexed d(
        L"; (defun twice (x) 0)\n"
        L"(print \"(defun twice\")\n"
        L"(DEFUN Twice (x) (* 2 x))\n"
        L"(defun twicer (x) x)\n"
        L"(print (twice 2))\n"
        L"(defmacro  twice\n  (x) x)\n"
        L"(print (twice 3))\n");
    TextStretch found;
    const long firstCall = long(d.text.find(L"(print (twice 2))"));
    // "(print (twice 2))" is 17 characters long, so firstCall + 17 is just past the call. The
    // latest definition before that point wins, matched without regard to case, while the comment
    // and the string copies are passed over.
    ASSERT_TRUE(FindDefinition(d.index, d.scan, "TWICE", firstCall + 17, &found));
    EXPECT_EQ(L"(DEFUN Twice (x) (* 2 x))", Slice(d.text, found));
    ASSERT_TRUE(FindDefinition(d.index, d.scan, "TWICE", long(d.text.size()), &found));
    EXPECT_EQ(L"(defmacro  twice\n  (x) x)", Slice(d.text, found));
    // Defined only after the place: the first definition is the best guess.
    ASSERT_TRUE(FindDefinition(d.index, d.scan, "TWICER", 10, &found));
    EXPECT_EQ(L"(defun twicer (x) x)", Slice(d.text, found));
    EXPECT_FALSE(FindDefinition(d.index, d.scan, "OSC", long(d.text.size()), &found));
    // Names are compared whole, so the prefix "TWIC" matches nothing.
    EXPECT_FALSE(FindDefinition(d.index, d.scan, "TWIC", long(d.text.size()), &found));
}

TEST(ErrorLocatorTest, SummariesAndLocationLines) {
    const std::wstring text = L"(print\n   (twice 21))  ";
    // The stretch {0, 21} covers "(print\n   (twice 21))" (6 + 1 + 3 + 11 characters). The line
    // break and indentation collapse to one space, and the trailing blanks fall outside the
    // stretch.
    EXPECT_EQ(L"(print (twice 21))", OneLineSummary(text, {0, 21}));
    // With a limit of 9, the collapsed text keeps "(print (t" and gains an ellipsis.
    EXPECT_EQ(L"(print (t\u2026", OneLineSummary(text, {0, 21}, 9));
    EXPECT_EQ(L"  at line 3: in TWICE", LocationLine(3, L"in TWICE"));
}

}  // namespace
