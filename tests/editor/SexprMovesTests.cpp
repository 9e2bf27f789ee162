// The S-expression moves as pure functions: one table on the 15 characters "(1 (2) (3 (4)))",
// whose pairs are (0, 14), (3, 5), (7, 13) and (10, 12). No display needed.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "editor/ParenScan.h"
#include "editor/SexprMoves.h"

namespace {

// Indexes used by the table: '(' at 0, 3, 7 and 10, ')' at 5, 12, 13 and 14; a caret of n sits
// just after the character at n - 1.
const std::wstring kNested = L"(1 (2) (3 (4)))";

// `from` and `to` hold a caret and the open and close indexes of the highlighted pair, in that
// order; -1, -1 means no pair is highlighted.
struct MoveCase {
    const char* name;
    SexprMove move;
    SexprPlace from;
    std::optional<SexprPlace> to;  // none: nothing changes
};

// Reading a row: from caret 11 (after the '(' at 10) with (10, 12) shown, Match lands at 13, just
// after the ')' at 12, and Higher lands at 8, after the '(' of the enclosing pair (7, 13).
// Previous with no earlier sibling also climbs to the enclosing pair, while Next from (3, 5) lands
// at 14, after the close of its sibling (7, 13).
const MoveCase kMoves[] = {
    {"Top", SexprMove::Top, {11, 10, 12}, SexprPlace{1, 0, 14}},
    {"Higher", SexprMove::Higher, {11, 10, 12}, SexprPlace{8, 7, 13}},
    {"Previous", SexprMove::Previous, {11, 10, 12}, SexprPlace{8, 7, 13}},
    {"Next", SexprMove::Next, {11, 10, 12}, std::nullopt},
    {"Match", SexprMove::Match, {11, 10, 12}, SexprPlace{13, 10, 12}},
    {"Match back", SexprMove::Match, {13, 10, 12}, SexprPlace{11, 10, 12}},
    {"Previous", SexprMove::Previous, {6, 3, 5}, SexprPlace{15, 0, 14}},
    {"Next", SexprMove::Next, {6, 3, 5}, SexprPlace{14, 7, 13}},
    {"Top", SexprMove::Top, {6, 3, 5}, SexprPlace{15, 0, 14}},
    {"Higher", SexprMove::Higher, {6, 3, 5}, SexprPlace{15, 0, 14}},
    {"Match", SexprMove::Match, {6, 3, 5}, SexprPlace{4, 3, 5}},
    {"Top", SexprMove::Top, {1, 0, 14}, std::nullopt},
    {"Higher", SexprMove::Higher, {1, 0, 14}, std::nullopt},
    {"Previous", SexprMove::Previous, {1, 0, 14}, std::nullopt},
    {"Next", SexprMove::Next, {1, 0, 14}, SexprPlace{4, 3, 5}},
    // The reference is the open paren whichever paren the caret follows.
    {"Next after the last )", SexprMove::Next, {15, 0, 14}, SexprPlace{6, 3, 5}},
    // Nothing highlighted.
    {"Top", SexprMove::Top, {2, -1, -1}, std::nullopt},
    {"Next", SexprMove::Next, {2, -1, -1}, std::nullopt},
    {"Match", SexprMove::Match, {2, -1, -1}, std::nullopt},
    // A pair highlighted, the caret after no paren (moved with the mouse), or at the start.
    {"Top", SexprMove::Top, {2, 10, 12}, std::nullopt},
    {"Higher", SexprMove::Higher, {2, 10, 12}, std::nullopt},
    {"Previous", SexprMove::Previous, {2, 10, 12}, std::nullopt},
    {"Next", SexprMove::Next, {2, 7, 13}, std::nullopt},
    {"Match", SexprMove::Match, {2, 10, 12}, std::nullopt},
    {"Previous", SexprMove::Previous, {0, 10, 12}, std::nullopt},
    {"Match", SexprMove::Match, {0, 10, 12}, std::nullopt},
};

TEST(SexprMoves, Table) {
    ParenMap openToClose, closeToOpen;
    ScanParens(kNested, openToClose, closeToOpen);
    for (const MoveCase& c : kMoves) {
        // The move only sees the character left of the caret, 0 at caret 0: caret 11 gives '(' and
        // caret 13 gives ')', which is how the two Match rows choose their direction.
        const wchar_t before = c.from.caret > 0 ? kNested[size_t(c.from.caret - 1)] : 0;
        const std::optional<SexprPlace> to = MoveBySexpr(c.move, openToClose, before, c.from);
        // Names repeat across rows, so the trace adds the starting caret and pair to tell failures
        // apart.
        SCOPED_TRACE(testing::Message() << c.name << " from caret " << c.from.caret << " with ("
                                        << c.from.open << ", " << c.from.close << ")");
        // A fatal mismatch here ends the whole test, so `*c.to` is only read when both sides hold
        // a place.
        ASSERT_EQ(to.has_value(), c.to.has_value());
        if (to) {
            EXPECT_EQ(to->caret, c.to->caret);
            EXPECT_EQ(to->open, c.to->open);
            EXPECT_EQ(to->close, c.to->close);
        }
    }
}

}  // namespace
