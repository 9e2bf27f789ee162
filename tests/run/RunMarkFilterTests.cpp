// The filter that takes Kettova's marks out of a run's output: a table of outputs, each fed
// whole and byte by byte, and a randomized split of the same bytes.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/RunMarkFilter.h"

namespace {

// The filter is built with this token; a mark that carries any other token, even one of the same
// length, is left in the output as plain text.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// A mark is byte 1, "kettova:", the token, the kind and the payload, joined by colons and closed
// by byte 1. The kind stops at the first colon after the token, so the payload may hold colons and
// newlines.
std::string Mark(const std::string& kind, const std::string& payload,
                 const std::string& token = kToken) {
    return "\x01kettova:" + token + ":" + kind + ":" + payload + "\x01";
}

struct Result {
    std::string out;
    // Marks are kept in the order the callback received them.
    std::vector<std::string> marks;  // "kind|payload"
};

// Feeds `input` in pieces cut at `cuts` (positions), then finishes.
Result Filter(const std::string& input, const std::vector<size_t>& cuts) {
    Result r;
    // The callback runs only inside DeliverMarks, never inside Feed, so each Feed and Finish below
    // is followed by DeliverMarks to collect what it queued.
    RunMarkFilter filter(kToken, [&r](const RunMarkFilter::Mark& m) {
        r.marks.push_back(m.kind + "|" + m.payload);
    });
    size_t from = 0;
    // Cuts must rise and stay within the input. Each piece runs from the previous cut to this one,
    // and the last piece runs to the end.
    for (size_t cut : cuts) {
        filter.Feed(input.data() + from, cut - from, r.out);
        filter.DeliverMarks();
        from = cut;
    }
    filter.Feed(input.data() + from, input.size() - from, r.out);
    filter.DeliverMarks();
    // Finish releases bytes held back because they might still begin a mark: "end\x01" comes out
    // whole. A mark whose token is complete but which is never closed is dropped: 1 + 8 + 32 +
    // ":k:v" gives the 45 bytes of that case, and none of them reach the output.
    filter.Finish(r.out);
    filter.DeliverMarks();
    return r;
}

// Cuts at 1 to size - 1 give one-byte pieces. Input that is empty or one byte long gives no cuts,
// so it is fed whole.
std::vector<size_t> EveryByte(const std::string& input) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < input.size(); ++i) {
        cuts.push_back(i);
    }
    return cuts;
}

TEST(RunMarkFilterTest, TakesOutOnlyWholeMarksWithTheToken) {
    struct Case {
        const char* name;
        std::string input;
        std::string out;
        std::vector<std::string> marks;
    };
    const std::string other = "fedcba9876543210fedcba9876543210";
    // A mark closed by byte 2 also removes the one newline after it. An "aside" mark hides the
    // output after it until "drop-aside"; if the stream ends first, the hidden text is shown.
    const Case cases[] = {
        {"plain text", "hello\nworld", "hello\nworld", {}},
        {"a mark between lines", "a\n" + Mark("loc", "3 4") + "b\n", "a\nb\n", {"loc|3 4"}},
        {"two marks back to back", Mark("a", "1") + Mark("b", ""), "", {"a|1", "b|"}},
        {"a payload with colons and newlines", Mark("k", "x:y\nz"), "", {"k|x:y\nz"}},
        {"another token is output", Mark("loc", "1", other), Mark("loc", "1", other), {}},
        {"a lone byte 1",
         "a\x01"
         "b",
         "a\x01"
         "b",
         {}},
        {"a byte 1 at the end", "end\x01", "end\x01", {}},
        {"the prefix cut short at the end", "x\x01kettova:0123", "x\x01kettova:0123", {}},
        {"a near miss, then a mark",
         "\x01kettova:0124" + Mark("m", "p") + "!",
         "\x01kettova:0124!",
         {"m|p"}},
        {"byte 1 right after the prefix's start",
         "\x01\x01kettova:" + kToken + ":k:v\x01",
         "\x01",
         {"k|v"}},
        {"a mark cut off by the end is dropped", "a" + Mark("k", "v").substr(0, 45), "a", {}},
        {"a mark that ends its line",
         "a\n\x01kettova:" + kToken + ":k:v\x02\nb\n",
         "a\nb\n",
         {"k|v"}},
        {"only its own newline", "\x01kettova:" + kToken + ":k:v\x02\n\n", "\n", {"k|v"}},
        {"UTF-8 around a mark",
         "\xC3\xA9" + Mark("k", "\xE2\x82\xAC") + "\xC3\xA9",
         "\xC3\xA9\xC3\xA9",
         {"k|\xE2\x82\xAC"}},
        // Work done quietly: its output is dropped once it is through, shown in its place when
        // the stream ends first; a mark that is no mark of this run changes nothing.
        {"quiet output dropped",
         "a\n" + Mark("aside", "") + "hidden\n" + Mark("drop-aside", "") + "b\n",
         "a\nb\n",
         {"aside|", "drop-aside|"}},
        {"quiet output shown when the stream ends",
         "a\n" + Mark("aside", "") + "kept\nerror: x\x01",
         "a\nkept\nerror: x\x01",
         {"aside|"}},
        {"another token's quiet is output",
         Mark("aside", "", other) + "seen\n",
         Mark("aside", "", other) + "seen\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must give the same text and marks whether it is fed at once or one byte at a
        // time.
        for (const bool bytewise : {false, true}) {
            const Result r = Filter(c.input, bytewise ? EveryByte(c.input) : std::vector<size_t>{});
            EXPECT_EQ(c.out, r.out) << (bytewise ? "byte by byte" : "whole");
            EXPECT_EQ(c.marks, r.marks) << (bytewise ? "byte by byte" : "whole");
        }
    }
}

TEST(RunMarkFilterTest, AnySplitGivesTheSameOutputAndMarks) {
    // The fixed seed makes every round repeatable. The pieces include bare byte 1 and prefixes cut
    // short, so that cuts land inside a possible mark.
    std::mt19937 random(7);
    const std::string pieces[] = {"line\n",
                                  "\x01",
                                  "\x01kettova:",
                                  Mark("loc", "1 2 F"),
                                  Mark("plot", "/tmp/x"),
                                  "\x01kettova:" + kToken,
                                  "text",
                                  "\n"};
    for (int round = 0; round < 300; ++round) {
        std::string input;
        // Each input joins 1 to 12 pieces.
        const int n = 1 + int(random() % 12);
        for (int i = 0; i < n; ++i) {
            input += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        const Result whole = Filter(input, {});
        std::vector<size_t> cuts;
        // Steps of 1 to 7 bytes, so some cuts fall inside a piece and some fall on its edge.
        for (size_t at = 1; at < input.size(); at += 1 + random() % 7) {
            cuts.push_back(at);
        }
        const Result split = Filter(input, cuts);
        EXPECT_EQ(whole.out, split.out) << input;
        EXPECT_EQ(whole.marks, split.marks) << input;
    }
}

TEST(RunMarkFilterTest, MarksAreHandedOnWhenTheirTextIsThrough) {
    // The filter holds marks until asked: the caller shows the text before a mark first.
    std::vector<std::string> seen;
    std::string out;
    // The callback records `out` at the moment of delivery, which shows how much text the caller
    // already had by then.
    RunMarkFilter filter(kToken, [&](const RunMarkFilter::Mark& m) { seen.push_back(out); });
    const std::string input = "before\n" + Mark("k", "v") + "after\n";
    filter.Feed(input.data(), input.size(), out);
    EXPECT_TRUE(seen.empty());
    filter.DeliverMarks();
    ASSERT_EQ(1u, seen.size());
    // Even "after\n", which follows the mark, is already in `out` when the mark is handed on.
    EXPECT_EQ("before\nafter\n", seen[0]);
    EXPECT_EQ("before\nafter\n", filter.Tail());
}

// Byte by byte, every Feed happens before the single DeliverMarks, so the three marks wait in the
// queue together. Each must still carry only the output that came before it.
TEST(RunMarkFilterTest, EachMarkKeepsTheOutputItCameAfterNotWhatFollows) {
    const std::string input =
        "one\n" + Mark("k", "1") + "two\n" + Mark("k", "2") + "three\n" + Mark("k", "3");
    for (const bool bytewise : {false, true}) {
        std::vector<std::string> before;
        std::string out;
        RunMarkFilter filter(kToken,
                             [&](const RunMarkFilter::Mark& m) { before.push_back(m.before); });
        size_t from = 0;
        for (const size_t cut : bytewise ? EveryByte(input) : std::vector<size_t>{}) {
            filter.Feed(input.data() + from, cut - from, out);
            from = cut;
        }
        filter.Feed(input.data() + from, input.size() - from, out);
        filter.DeliverMarks();
        EXPECT_EQ((std::vector<std::string>{"one\n", "one\ntwo\n", "one\ntwo\nthree\n"}), before);
    }
}

TEST(RunMarkFilterTest, TheTailKeepsTheLastBytes) {
    std::string out;
    // The callback is null, and DeliverMarks is never called in this test.
    RunMarkFilter filter(kToken, nullptr);
    const std::string lots(RunMarkFilter::kTail * 3, 'x');
    filter.Feed(lots.data(), lots.size(), out);
    filter.Feed("\nerror: end\n", 12, out);
    EXPECT_EQ(RunMarkFilter::kTail, filter.Tail().size());
    // 3 * kTail copies of 'x' plus 12 bytes: the tail holds exactly kTail bytes, and its last 13
    // are one 'x' followed by the 12 new bytes.
    EXPECT_EQ("x\nerror: end\n", filter.Tail().substr(filter.Tail().size() - 13));
}

}  // namespace
