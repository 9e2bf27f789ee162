// The incremental paren index against the whole pass: random edit scripts over texts of code,
// strings and comments, checked after every refresh (pairs, the unmatched parens and the
// scan's state kept at every block start).
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "editor/ParenScan.h"

namespace {

const std::vector<std::wstring> kPieces = {
    L"(",
    L")",
    L"\"",
    L";",
    L"#|",
    L"|#",
    L"#",
    L"|",
    L"\n",
    L"  ",
    L"x",
    L"\u00e9",
    L"\U0001F600",
    L"(defun f (x) (* x 2))\n",
    L"(let ((a \"s (\")) a)\n",
    L"; note (\n",
    L"#| (nested #| |# ) |#",
    L"))))",
    L"((((",
    L"\"\"",
    L"\\",
    L"#\\(",
    L"\"a\\\"b (\"",
};

std::wstring RandomText(std::mt19937& rng, size_t pieces) {
    std::wstring text;
    for (size_t i = 0; i < pieces; ++i) {
        text += kPieces[rng() % kPieces.size()];
    }
    return text;
}

struct Text {
    std::wstring chars;
    GapText kept;
};

// One random edit, noted in the index before it is made, as the native buffer reports them.
void RandomEdit(std::mt19937& rng, Text& t, ParenIndex& index) {
    const size_t n = t.chars.size();
    const size_t pos = n == 0 ? 0 : rng() % (n + 1);
    switch (rng() % 4) {
        case 0:
        case 1: {
            const std::wstring piece =
                rng() % 8 == 0 ? RandomText(rng, 1 + rng() % 60) : kPieces[rng() % kPieces.size()];
            index.NoteEdit(pos, 0, piece.size());
            t.chars.insert(pos, piece);
            t.kept.Insert(pos, piece);
            break;
        }
        case 2: {
            const size_t count =
                std::min(n - pos, size_t(rng() % 4 == 0 ? rng() % 400 : rng() % 4));
            index.NoteEdit(pos, count, 0);
            t.chars.erase(pos, count);
            t.kept.Erase(pos, count);
            break;
        }
        case 3: {
            // Replace: a deletion and an insertion at one place.
            const size_t count = std::min(n - pos, size_t(rng() % 30));
            const std::wstring piece = kPieces[rng() % kPieces.size()];
            index.NoteEdit(pos, count, 0);
            t.chars.erase(pos, count);
            t.kept.Erase(pos, count);
            index.NoteEdit(pos, 0, piece.size());
            t.chars.insert(pos, piece);
            t.kept.Insert(pos, piece);
            break;
        }
    }
}

// Block lengths from one character (a block at nearly every place) to the real ones.
class ParenIndexRandom : public ::testing::TestWithParam<size_t> {};

TEST_P(ParenIndexRandom, EqualsTheWholePassAfterEveryEdit) {
    const size_t minBlock = GetParam();
    std::mt19937 rng(unsigned(1000 + minBlock));
    for (int round = 0; round < 60; ++round) {
        ParenMap openToClose, closeToOpen;
        ParenIndex index(openToClose, closeToOpen, minBlock, minBlock * 8);
        Text t;
        t.chars = RandomText(rng, rng() % 400);
        t.kept.Assign(t.chars);
        index.Refresh(t.kept);
        ASSERT_EQ(index.Verify(t.kept), "");
        for (int step = 0; step < 150; ++step) {
            // Sometimes several edits before one refresh (a replace, an undo of a step).
            const int edits = rng() % 5 == 0 ? 1 + int(rng() % 4) : 1;
            for (int e = 0; e < edits; ++e) {
                RandomEdit(rng, t, index);
            }
            index.Refresh(t.kept);
            ASSERT_EQ(index.Verify(t.kept), "")
                << "round " << round << " step " << step
                << " text: " << std::string(t.chars.begin(), t.chars.end());
        }
    }
}

// What a caret position stands in, by a simple pass over the characters up to it: the
// innermost '(' still open there (-1 for none) and the lexical state there.
struct SimpleCaret {
    long open;
    ParenIndex::Lexical lexical;
};

SimpleCaret SimplePassTo(const std::wstring& text, size_t pos) {
    enum { Code, String, Line, Block, Symbol } state = Code;
    std::vector<long> opens;
    long depth = 0;
    wchar_t prev = 0;
    for (size_t i = 0; i < pos; ++i) {
        const wchar_t c = text[i];
        switch (state) {
            case Code:
                if (c == '\\') {
                    ++i;  // the next character as it is
                } else if (c == '(') {
                    opens.push_back(long(i));
                } else if (c == ')' && !opens.empty()) {
                    opens.pop_back();
                } else if (c == '"') {
                    state = String;
                } else if (c == ';') {
                    state = Line;
                } else if (c == '#' && i + 1 < text.size() && text[i + 1] == '|' && i + 1 < pos) {
                    state = Block;
                    depth = 1;
                    prev = '|';
                    ++i;
                } else if (c == '|') {
                    state = Symbol;
                }
                break;
            case Symbol:
                if (c == '\\') {
                    ++i;
                }
                state = c == '|' ? Code : Symbol;
                break;
            case String:
                if (c == '\\') {
                    ++i;
                }
                state = c == '"' ? Code : String;
                break;
            case Line:
                state = c == '\n' ? Code : Line;
                break;
            case Block:
                if (prev == '|' && c == '#') {
                    prev = 0;
                    state = --depth == 0 ? Code : Block;
                } else if (prev == '#' && c == '|') {
                    ++depth;
                    prev = 0;
                } else {
                    prev = c;
                }
                break;
        }
    }
    const ParenIndex::Lexical lexical = state == String || state == Symbol
                                            ? ParenIndex::Lexical::String
                                        : state == Code ? ParenIndex::Lexical::Code
                                                        : ParenIndex::Lexical::Comment;
    return {opens.empty() ? -1 : opens.back(), lexical};
}

TEST_P(ParenIndexRandom, CaretQueriesEqualASimplePass) {
    const size_t minBlock = GetParam();
    std::mt19937 rng(unsigned(2000 + minBlock));
    for (int round = 0; round < 30; ++round) {
        ParenMap openToClose, closeToOpen;
        ParenIndex index(openToClose, closeToOpen, minBlock, minBlock * 8);
        Text t;
        t.chars = RandomText(rng, rng() % 400);
        t.kept.Assign(t.chars);
        index.Refresh(t.kept);
        for (int step = 0; step < 40; ++step) {
            RandomEdit(rng, t, index);
            index.Refresh(t.kept);
            // Every caret position of small texts, a sample of the others.
            const size_t n = t.chars.size();
            for (int probe = 0; probe < 60; ++probe) {
                const size_t pos = n < 60 ? std::min(size_t(probe), n) : rng() % (n + 1);
                const SimpleCaret simple = SimplePassTo(t.chars, pos);
                ASSERT_EQ(simple.open, index.EnclosingOpen(long(pos)))
                    << "round " << round << " step " << step << " at " << pos
                    << " text: " << std::string(t.chars.begin(), t.chars.end());
                ASSERT_EQ(int(simple.lexical), int(index.LexicalAt(t.kept, long(pos))))
                    << "round " << round << " step " << step << " at " << pos
                    << " text: " << std::string(t.chars.begin(), t.chars.end());
                if (simple.open >= 0) {
                    // Its partner as the whole pass pairs it: the next ')' that closes it.
                    long close = -3;
                    for (const ParenMap::Entry e : openToClose) {
                        if (e.key == simple.open) {
                            close = e.value;
                        }
                    }
                    EXPECT_EQ(close == -3 ? -1 : close, index.PairedClose(simple.open));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, ParenIndexRandom, ::testing::Values(1, 16, 200, 2048));

// Stepping back over many forms on one level costs a search each; past the bound the answer
// is none rather than a pause of the caret.
TEST(ParenIndex, EnclosingOpenOverManyFormsAndItsBound) {
    std::wstring code = L"(list";
    for (int i = 0; i < 100; ++i) {
        code += L" (x)";
    }
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    GapText text;
    text.Assign(code);
    index.Refresh(text);
    EXPECT_EQ(0, index.EnclosingOpen(long(code.size())));
    EXPECT_EQ(-2, index.PairedClose(1));
    std::wstring many = L"(list";
    for (int i = 0; i < ParenIndex::kMaxEnclosingSteps + 10; ++i) {
        many += L" ()";
    }
    text.Assign(many);
    index.Invalidate();
    index.Refresh(text);
    EXPECT_EQ(-1, index.EnclosingOpen(long(many.size())));
    EXPECT_EQ(0, index.EnclosingOpen(20));
}

// The edits that reach far: a quote or a comment opener far before the end turns the rest of a
// long text into a string or a comment, and taking it out turns it back; a '(' typed into one
// form of many; a ')' typed before a stray ')' at the very end.
TEST(ParenIndex, FarReachingEdits) {
    std::wstring code;
    for (int i = 0; i < 400; ++i) {
        code += L"(defun f" + std::to_wstring(i) + L" (x) (let ((y \"a (\")) (* x y))) ; c\n";
    }
    const struct {
        const char* what;
        std::wstring insert;
        std::wstring tail;
    } cases[] = {
        {"quote", L"\"", L""},
        {"line comment", L";", L""},
        {"block comment", L"#|", L""},
        {"block closer", L"|#", L""},
        {"open paren", L"(", L""},
        {"close paren", L")", L""},
        {"open paren before a stray close at the end", L"(", L")"},
        {"close paren before a stray close at the end", L")", L")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParenMap openToClose, closeToOpen;
        ParenIndex index(openToClose, closeToOpen);
        GapText text;
        text.Assign(code + c.tail);
        index.Refresh(text);
        for (const size_t at : {size_t(10), code.size() / 2, code.size() - 3}) {
            index.NoteEdit(at, 0, c.insert.size());
            text.Insert(at, c.insert);
            index.Refresh(text);
            ASSERT_EQ(index.Verify(text), "") << "inserted at " << at;
            index.NoteEdit(at, c.insert.size(), 0);
            text.Erase(at, c.insert.size());
            index.Refresh(text);
            ASSERT_EQ(index.Verify(text), "") << "removed at " << at;
        }
    }
}

// ---- the accessors for the balance check and the locations of errors ----

struct Indexed {
    ParenMap openToClose, closeToOpen;
    ParenIndex index{openToClose, closeToOpen, 16, 128};
    GapText text;
    explicit Indexed(const std::wstring& chars) {
        text.Assign(chars);
        index.Refresh(text);
    }
};

TEST(ParenIndex, SaysWhatIsLeftOpenOrClosesNothing) {
    using State = ParenScanner::Lex::State;
    struct Case {
        const char* name;
        std::wstring text;
        long open, close;  // first unmatched, -1 if none
        State end;
        long stretch;  // where the open string or comment begins
    };
    const Case cases[] = {
        {"balanced", L"(a (b)) (c)", -1, -1, State::Code, -1},
        {"an open never closed", L"(a)\n(b (c)\n(d)", 4, -1, State::Code, -1},
        {"the outermost of several", L"((a (b)", 0, -1, State::Code, -1},
        {"a close too many", L"(a))\n(b))", -1, 3, State::Code, -1},
        {"both", L") (", 2, 0, State::Code, -1},
        {"parens in strings and comments", L"(a \")\" ; )\n #| ( |#)", -1, -1, State::Code, -1},
        {"an open string", L"(a)\n\"abc (", -1, -1, State::String, 4},
        {"an open comment", L"(a) #| x #| y |# (", -1, -1, State::BlockComment, 4},
        {"a line comment at the end is closed", L"(a) ; x", -1, -1, State::LineComment, -1},
        {"a '#' at the end", L"(a) #", -1, -1, State::Hash, -1},
        {"parens and quotes in |symbol| names", L"(print '|odd(sym|) (print '|a\"b|)", -1, -1,
         State::Code, -1},
        {"a |symbol| name with an escaped bar", L"(a '|x\\|(|) (b)", -1, -1, State::Code, -1},
        {"a |symbol| name across lines", L"(setq x '|a)\n'(b|)", -1, -1, State::Code, -1},
        {"a |symbol| name never closed", L"(a) '|b (", -1, -1, State::Symbol, 5},
        {"a bar in a string or a comment", L"(a \"|\" ; |\n #| | |# b)", -1, -1, State::Code, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed d(c.text);
        EXPECT_EQ(c.open, d.index.FirstUnmatchedOpen());
        EXPECT_EQ(c.close, d.index.FirstUnmatchedClose());
        EXPECT_EQ(int(c.end), int(d.index.LexAtEnd().state));
        EXPECT_EQ(c.stretch, d.index.OpenStretchStart(d.text));
    }
}

TEST(ParenIndex, TopLevelPairsAndWhereLinesStartWithAParen) {
    Indexed d(L"(a (b)) x '(c)\n; (no\n(d\n  (e)\n(f)");
    std::vector<ParenMap::Entry> pairs;
    d.index.TopLevelPairs(pairs);
    // "(d" is no pair: the pairs after it are at top level.
    const std::vector<ParenMap::Entry> expected = {{0, 6}, {11, 13}, {26, 28}, {30, 32}};
    EXPECT_EQ(expected, pairs);
    // The next '(' in the first column after "(d" is the one of "(f)".
    EXPECT_EQ(21, d.index.FirstUnmatchedOpen());
    EXPECT_EQ(30, d.index.NextOpenStartingLine(d.text, 21));
    EXPECT_EQ(-1, d.index.NextOpenStartingLine(d.text, 30));
    EXPECT_EQ(21, d.index.NextOpenStartingLine(d.text, 0));
}

TEST(ParenIndex, FindsTheFirstCharacterThatIsNeitherBlankNorComment) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t found;
    };
    const Case cases[] = {
        {"blanks", L"  \n\t ", 5},        {"comments", L" ; x (y)\n #| a |# #|b|#\n", 24},
        {"an atom", L" ; c\n  x ", 7},    {"a quote before a pair", L"\n'(", 1},
        {"a string", L" \"s\"", 1},       {"a hash that opens no comment", L" #'f", 1},
        {"a hash at the end", L"  #", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed d(c.text);
        EXPECT_EQ(c.found, ParenIndex::FirstNonBlank(d.text, 0, d.text.Length(), {}));
    }
}

TEST(ParenIndex, StateAtAPlaceEqualsAScanUpToIt) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        Indexed d(RandomText(rng, 20 + rng() % 300));
        ParenScanner scanner;
        ParenMap opens, closes;
        scanner.Begin(opens, closes);
        for (size_t pos = 0; pos <= d.text.Length(); ++pos) {
            ASSERT_TRUE(scanner.LexState() == d.index.LexAt(d.text, pos)) << "at " << pos;
            if (pos < d.text.Length()) {
                const char c = d.text.At(pos);
                scanner.Feed(&c, 1);
            }
        }
    }
}

}  // namespace
