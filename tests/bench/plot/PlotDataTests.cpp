// Reading a points file (no display): what s-plot writes, and every way a file can be bad,
// told and never drawn wrong; the announcement line; the axes' ticks, and the per-column
// summary and the nearest point against plain scans.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/plot/PlotPlace.h"

#include "bench/plot/PlotData.h"
#include "bench/plot/PlotScale.h"

namespace {

using Kind = PlotIssue::Kind;

// Builds the announcement a parse is checked against. hasRange is set only when end exceeds start,
// so Said(n) alone carries no range. Points -1 is used below where no count was announced, the
// same value ParseWroteLine gives for lines it does not recognise.
PlotAnnouncement Said(long long points, double start = 0.0, double end = 0.0) {
    PlotAnnouncement said;
    said.points = points;
    said.hasRange = end > start;
    said.start = start;
    said.end = end;
    return said;
}

// A file as s-plot writes it: `count` points of a sine from 0 s at `rate`.
std::string SPlotText(size_t count, double rate = 44100.0) {
    std::string text;
    char line[64];
    for (size_t i = 0; i < count; ++i) {
        // A 60 Hz sine; %g prints six significant digits, so times are rounded. For example
        // 99999/44100 prints as 2.26755, which is why later checks allow 1e-5.
        std::snprintf(line, sizeof line, "%g %g\n", i / rate, std::sin(2 * M_PI * 60 * i / rate));
        text += line;
    }
    return text;
}

// Line is the 1-based line of the first offending line, or 0 for issues about the file as a whole,
// such as Missing, Extra and Empty.
struct IssueSeen {
    Kind kind;
    size_t count;
    size_t line;
};

// minValue and maxValue are checked only when at least one point is drawn.
struct BadDataCase {
    const char* name;
    std::string text;
    PlotAnnouncement said;
    size_t points;                  // drawn
    std::vector<IssueSeen> issues;  // in the order told
    double minValue;
    double maxValue;
};

class BadData : public ::testing::TestWithParam<BadDataCase> {};

// Besides the issues told in order, every drawn point must be finite and times must never
// decrease, whatever the file held.
TEST_P(BadData, DrawsWhatIsValidAndSaysWhatWasNot) {
    const BadDataCase& c = GetParam();
    const PlotData data = ParsePlotText(c.text, c.said);
    EXPECT_EQ(c.points, data.Size());
    ASSERT_EQ(c.issues.size(), data.issues.size());
    for (size_t i = 0; i < c.issues.size(); ++i) {
        EXPECT_EQ(c.issues[i].kind, data.issues[i].kind) << "issue " << i;
        EXPECT_EQ(c.issues[i].count, data.issues[i].count) << "issue " << i;
        EXPECT_EQ(c.issues[i].line, data.issues[i].line) << "issue " << i;
    }
    for (size_t i = 0; i < data.Size(); ++i) {
        // This is what the NaN and overflow cases lean on. 1e999 and -1e999 overflow a double and
        // are told as not finite, while 1e-999 reads as 0 and is kept, which is why that case
        // draws one point with values 0.
        EXPECT_TRUE(std::isfinite(data.times[i]) && std::isfinite(data.values[i]));
        if (i > 0) {
            EXPECT_LE(data.times[i - 1], data.times[i]);
        }
    }
    if (data.Size() > 0) {
        EXPECT_DOUBLE_EQ(c.minValue, data.minValue);
        EXPECT_DOUBLE_EQ(c.maxValue, data.maxValue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadData,
    ::testing::Values(
        BadDataCase{"AsSPlotWritesIt", "0 0\n0.5 1\n1 -0.25\n", Said(3, 0, 1), 3, {}, -0.25, 1},
        BadDataCase{"Empty",
                    "",
                    Said(441, 0, 0.01),
                    0,
                    {{Kind::Empty, 0, 0}, {Kind::Missing, 441, 0}},
                    0,
                    0},
        BadDataCase{"OnlyBlankLines", "\n  \n\r\n", Said(-1), 0, {{Kind::Empty, 0, 0}}, 0, 0},
        BadDataCase{"FewerPointsThanAnnounced",
                    "0 0.5\n1 0.25\n",
                    Said(5),
                    2,
                    {{Kind::Missing, 3, 0}},
                    0.25,
                    0.5},
        BadDataCase{
            "MorePointsThanAnnounced", "0 0\n1 1\n2 2\n", Said(2), 3, {{Kind::Extra, 1, 0}}, 0, 2},
        BadDataCase{"NotNumbers",
                    "0 0\nabc def\n1 2\n0.5\n1 2 3\n0,5 1\n2 3x\n",
                    Said(-1),
                    2,
                    {{Kind::NotNumbers, 5, 2}},
                    0,
                    2},
        BadDataCase{"NaNAndInfinity",
                    "0 nan\n1 inf\n2 -inf\n3 1\nnan 0\n4 -nan\n5 2\n",
                    Said(7),
                    2,
                    {{Kind::NotFinite, 5, 1}},
                    1,
                    2},
        BadDataCase{"NumbersBeyondADouble",
                    "0 1e999\n1 -1e999\n2 1e-999\n",
                    Said(3),
                    1,
                    {{Kind::NotFinite, 2, 1}},
                    0,
                    0},
        BadDataCase{"CutShort",
                    "0 0\n1 0.5\n2 0.7",
                    Said(441),
                    2,
                    {{Kind::Unfinished, 1, 3}, {Kind::Missing, 439, 0}},
                    0,
                    0.5},
        BadDataCase{"TimesGoBack", "1 1\n2 2\n0 0\n", Said(3), 3, {{Kind::OutOfOrder, 0, 3}}, 0, 2},
        BadDataCase{"LineEndsBlanksAndSigns",
                    "0\t+1\r\n\r\n  1   -0.5  \r\n+2 .5\n",
                    Said(3),
                    3,
                    {},
                    -0.5,
                    1}),
    [](const ::testing::TestParamInfo<BadDataCase>& info) { return info.param.name; });

TEST(PlotData, AHundredThousandPointsAreAllReadInTimeOrder) {
    const std::string text = SPlotText(100000);
    const auto start = std::chrono::steady_clock::now();
    // Announced end 100000/44100 lies one sample beyond the last printed time.
    const PlotData data = ParsePlotText(text, Said(100000, 0, 100000 / 44100.0));
    // Not a timing test: a parse gone quadratic would take minutes, not this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(100000u, data.Size());
    EXPECT_TRUE(data.issues.empty());
    EXPECT_NEAR(-1.0, data.minValue, 1e-5);
    EXPECT_NEAR(1.0, data.maxValue, 1e-5);
    EXPECT_NEAR(99999 / 44100.0, data.maxTime, 1e-5);  // as %g printed it
    // The shown end is the announced end, not the last point's time.
    EXPECT_DOUBLE_EQ(100000 / 44100.0, data.ShownEnd());
}

TEST(PlotData, BeyondTheLimitsTheFirstPointsAreKeptAndTheRestTold) {
    PlotLimits limits;
    // With a limit of 100 points, the first 100 of 150 are kept and a single TooMany issue counts
    // the 100 kept.
    limits.maxPoints = 100;
    const PlotData data = ParsePlotText(SPlotText(150), Said(150), limits);
    EXPECT_EQ(100u, data.Size());
    ASSERT_EQ(1u, data.issues.size());
    EXPECT_EQ(Kind::TooMany, data.issues[0].kind);
    EXPECT_EQ(100u, data.issues[0].count);

    // The reader's own cut inside a line is not the file's fault.
    const PlotData cut = ParsePlotText("0 0\n1 1\n2 0.", Said(400), PlotLimits(), false);
    EXPECT_EQ(2u, cut.Size());
    ASSERT_EQ(1u, cut.issues.size());
    EXPECT_EQ(Kind::TooMany, cut.issues[0].kind);
}

// The shown span is the announced range when every point lies inside it. It is widened to points
// outside it, as -1 and 5 are here, and taken from the points alone when no range was announced.
TEST(PlotData, TheShownTimeSpanHoldsTheAnnouncedRangeAndEveryPoint) {
    const PlotData data = ParsePlotText(SPlotText(441), Said(441, 0, 0.01));
    EXPECT_DOUBLE_EQ(0.0, data.ShownStart());
    EXPECT_DOUBLE_EQ(0.01, data.ShownEnd());
    const PlotData beyond = ParsePlotText("-1 0\n5 0\n", Said(2, 0, 1));
    EXPECT_DOUBLE_EQ(-1.0, beyond.ShownStart());
    EXPECT_DOUBLE_EQ(5.0, beyond.ShownEnd());
    const PlotData unsaid = ParsePlotText("2 0\n3 0\n", Said(-1));
    EXPECT_DOUBLE_EQ(2.0, unsaid.ShownStart());
    EXPECT_DOUBLE_EQ(3.0, unsaid.ShownEnd());
}

class PlotFile : public ::testing::Test {
  protected:
    // Each test gets its own fresh directory under /tmp from mkdtemp, which TearDown removes with
    // everything in it, the fifo included.
    void SetUp() override {
        char pattern[] = "/tmp/plot-data-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        mDir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + mDir + "'").c_str()); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = mDir + "/" + name;
        // Written in binary mode, so the bytes of the text reach the file unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string mDir;
};

TEST_F(PlotFile, ReadsARegularFile) {
    const PlotData data = ReadPlotFile(Write("points.dat", SPlotText(441)), Said(441, 0, 0.01));
    EXPECT_EQ(441u, data.Size());
    EXPECT_TRUE(data.issues.empty());
}

TEST_F(PlotFile, WhatIsNoFileIsToldWithoutWaiting) {
    // A path that does not exist is Unreadable, and must come with a reason.
    const PlotData missing = ReadPlotFile(mDir + "/none.dat", Said(1));
    ASSERT_EQ(1u, missing.issues.size());
    EXPECT_EQ(Kind::Unreadable, missing.issues[0].kind);
    EXPECT_FALSE(missing.issues[0].reason.empty());

    // A pipe nobody writes to would block a plain open; a device never ends.
    const std::string fifo = mDir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A fifo, a directory and a device are each told as NotAFile with a single issue, without
    // reading from them.
    for (const std::string& path : {fifo, mDir, std::string("/dev/zero")}) {
        const PlotData data = ReadPlotFile(path, Said(1));
        ASSERT_EQ(1u, data.issues.size()) << path;
        EXPECT_EQ(Kind::NotAFile, data.issues[0].kind) << path;
    }
}

TEST_F(PlotFile, AFileBeyondTheByteLimitIsReadToItOnly) {
    PlotLimits limits;
    // Each sine line takes some ten to twenty-five bytes, so 1000 bytes hold more than 10 and
    // fewer than 100 points. The TooMany count equals the points kept.
    limits.maxBytes = 1000;
    const std::string text = SPlotText(1000);
    const PlotData data = ReadPlotFile(Write("big.dat", text), Said(1000), limits);
    EXPECT_GT(data.Size(), 10u);
    EXPECT_LT(data.Size(), 100u);
    ASSERT_EQ(1u, data.issues.size());
    EXPECT_EQ(Kind::TooMany, data.issues[0].kind);
    EXPECT_EQ(data.Size(), data.issues[0].count);
    // A file of exactly the limit is whole.
    const PlotData whole = ReadPlotFile(
        Write("exact.dat", text.substr(0, text.rfind('\n', 999) + 1)), Said(-1), limits);
    EXPECT_TRUE(whole.issues.empty());
}

struct WroteCase {
    const char* line;
    long long points;
    bool hasRange;
    double start;
    double end;
};

TEST(PlotData, TheAnnouncementLine) {
    // Leading spaces and a trailing newline are accepted. "from 0s to 0s" gives a range even
    // though its end does not exceed its start, while a reversed range keeps the count but drops
    // the range. Lines without a numeric count give -1.
    const WroteCase cases[] = {
        {"        Wrote 441 points from 0s to 0.01s", 441, true, 0, 0.01},
        {"Wrote 100 points from 1.5s to 2.5s\n", 100, true, 1.5, 2.5},
        {"        Wrote 0 points from 0s to 0s", 0, true, 0, 0},
        {"        Wrote 3 points from 2s to 1s", 3, false, 0, 0},
        {"s-plot: writing /tmp/x.dat ... ", -1, false, 0, 0},
        {"Wrote many points from 0s to 1s", -1, false, 0, 0},
        {"Wrote 4 points", -1, false, 0, 0},
        {"        Range of values -1 to 1", -1, false, 0, 0},
    };
    for (const WroteCase& c : cases) {
        const PlotAnnouncement said = ParseWroteLine(c.line);
        EXPECT_EQ(c.points, said.points) << c.line;
        EXPECT_EQ(c.hasRange, said.hasRange) << c.line;
        if (c.hasRange) {
            EXPECT_DOUBLE_EQ(c.start, said.start) << c.line;
            EXPECT_DOUBLE_EQ(c.end, said.end) << c.line;
        }
    }
}

struct TicksCase {
    AxisRange range;
    int pixels;
    int spacing;
    std::vector<std::string> labels;
};

// Ticks step in readable sizes with labels whose decimals match the step, and adjacent ticks are
// at least `spacing` pixels apart. Example: 0 to 0.01 over 300 pixels makes a 0.001 step only 30
// pixels, and the test expects a 0.005 step (150 pixels) with three labels. Zero pixels give no
// ticks.
TEST(PlotScale, TicksFallOnReadableStepsWithLabelsToMatch) {
    const TicksCase cases[] = {
        {{0, 0.01},
         1000,
         90,
         {"0.000", "0.001", "0.002", "0.003", "0.004", "0.005", "0.006", "0.007", "0.008", "0.009",
          "0.010"}},
        {{0, 0.01}, 300, 90, {"0.000", "0.005", "0.010"}},
        {{-1.1, 1.1}, 300, 40, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {{0.3, 2.7}, 500, 90, {"0.5", "1.0", "1.5", "2.0", "2.5"}},
        {{-250, 1250}, 400, 90, {"0", "500", "1000"}},
        {{1e9, 3e9}, 400, 90, {"1e+09", "1.5e+09", "2e+09", "2.5e+09", "3e+09"}},
        {{0, 2e-7}, 300, 90, {"0", "1e-07", "2e-07"}},
        {{0, 1}, 0, 90, {}},
    };
    for (const TicksCase& c : cases) {
        const AxisTicks ticks = ChooseTicks(c.range, c.pixels, c.spacing);
        EXPECT_EQ(c.labels, ticks.labels) << c.range.low << " to " << c.range.high;
        for (size_t i = 1; i < ticks.at.size(); ++i) {
            // The gap between neighbours in pixels must be at least the spacing, with 0.1% slack
            // for rounding.
            EXPECT_GE((ticks.at[i] - ticks.at[i - 1]) / (c.range.high - c.range.low) * c.pixels,
                      c.spacing * 0.999);
        }
    }
}

TEST(PlotScale, AxesAreNeverEmpty) {
    // A flat value, a single time, a single zero and no data at all must each still give an axis
    // of positive width around the value.
    const PlotData flat = ParsePlotText("0 0.5\n1 0.5\n", Said(2));
    const AxisRange values = ValueAxis(flat);
    EXPECT_LT(values.low, 0.5);
    EXPECT_GT(values.high, 0.5);
    const PlotData one = ParsePlotText("3 0\n", Said(1));
    const AxisRange times = TimeAxis(one);
    EXPECT_LT(times.low, 3.0);
    EXPECT_GT(times.high, 3.0);
    const AxisRange zero = ValueAxis(ParsePlotText("0 0\n", Said(1)));
    EXPECT_LT(zero.low, 0.0);
    EXPECT_GT(zero.high, 0.0);
    const AxisRange none = ValueAxis(PlotData());
    EXPECT_LT(none.low, none.high);
}

// The one-pass summary and the binary search against plain scans, on random plots: dense,
// sparse, with equal times, at widths that do and do not divide the points; and the line
// drawn from the summary.
TEST(PlotScale, ColumnsAndNearestPointAgreeWithPlainScans) {
    // A fixed seed makes every random plot the same on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        // Odd rounds make up to 3000 points and even rounds up to 40, giving dense and sparse
        // columns.
        const size_t count = 1 + random() % (round % 2 ? 3000 : 40);
        std::string text;
        double t = std::uniform_real_distribution<double>(-2, 2)(random);
        for (size_t i = 0; i < count; ++i) {
            // One step in five adds nothing, so runs of equal times occur.
            t += random() % 5 == 0 ? 0.0 : std::uniform_real_distribution<double>(0, 0.01)(random);
            text += std::to_string(t) + " " +
                    std::to_string(std::uniform_real_distribution<double>(-3, 3)(random)) + "\n";
        }
        const PlotData data = ParsePlotText(text, Said(-1));
        ASSERT_EQ(count, data.Size());
        const AxisRange axis = TimeAxis(data);
        // Widths from 1 to 1500, so there may be more columns than points, or fewer.
        const int width = 1 + random() % 1500;
        std::vector<PlotColumn> columns;
        ComputePlotColumns(data, axis, width, &columns);
        ASSERT_EQ(size_t(width), columns.size());
        size_t total = 0;
        for (int x = 0; x < width; ++x) {
            // Plain: every point, asked whether it falls in this column.
            PlotColumn expected;
            for (size_t i = 0; i < data.Size(); ++i) {
                // Reference mapping: floor of the offset times width over span, clamped to the
                // last column, so a point exactly at axis.high lands in column width - 1. Example:
                // low 0, high 1, width 4: t 0.6 gives column 2, and t 1 gives 4, clamped to 3.
                int column = static_cast<int>(
                    std::floor((data.times[i] - axis.low) * width / (axis.high - axis.low)));
                column = std::max(0, std::min(width - 1, column));
                if (column != x) {
                    continue;
                }
                const double v = data.values[i];
                // The first point in the column sets first, min and max; later points only widen
                // min and max and move last.
                if (expected.count++ == 0) {
                    expected.min = expected.max = expected.first = v;
                }
                expected.min = std::min(expected.min, v);
                expected.max = std::max(expected.max, v);
                expected.last = v;
            }
            const PlotColumn& got = columns[x];
            ASSERT_EQ(expected.count, got.count) << "column " << x;
            total += got.count;
            if (got.count > 0) {
                EXPECT_EQ(expected.min, got.min);
                EXPECT_EQ(expected.max, got.max);
                EXPECT_EQ(expected.first, got.first);
                EXPECT_EQ(expected.last, got.last);
            }
        }
        // Every point falls in exactly one column, so the counts must add up to the total.
        EXPECT_EQ(count, total);

        // The line covers every point's row in its column, and runs unbroken from the first
        // point's column to the last's: each column's rows touch the next one's.
        const int height = 1 + random() % 600;
        const AxisRange values = ValueAxis(data);
        std::vector<LineSpan> spans;
        ComputeLineSpans(columns, values, height, &spans);
        int first = -1;
        int last = -1;
        for (int x = 0; x < width; ++x) {
            if (columns[x].count == 0) {
                continue;
            }
            first = first < 0 ? x : first;
            last = x;
            // The rows of each column's min, max and first values must lie within its span.
            for (const double v : {columns[x].min, columns[x].max, columns[x].first}) {
                const int row = ValueRow(v, values, height);
                EXPECT_LE(spans[x].top, row) << "column " << x;
                EXPECT_GE(spans[x].bottom, row) << "column " << x;
            }
        }
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= first && x <= last;
            // Columns outside the first and last occupied ones have an empty span, bottom below
            // top; every column inside has a non-empty one.
            EXPECT_EQ(inside, spans[x].bottom >= spans[x].top) << "column " << x;
            EXPECT_GE(spans[x].top, 0);
            EXPECT_LT(spans[x].bottom, height);
            if (inside && x < last) {
                // Neighbouring spans must overlap or meet within one row in both directions, so
                // the drawn line has no vertical gap.
                EXPECT_LE(spans[x + 1].top, spans[x].bottom + 1) << "column " << x;
                EXPECT_LE(spans[x].top, spans[x + 1].bottom + 1) << "column " << x;
            }
        }

        for (int probe = 0; probe < 20; ++probe) {
            // Probes reach one second beyond each end of the axis, so times before the first point
            // and after the last are asked too.
            const double at =
                std::uniform_real_distribution<double>(axis.low - 1, axis.high + 1)(random);
            size_t best = 0;
            for (size_t i = 1; i < data.Size(); ++i) {
                // The strict comparison keeps the lowest index among equally near points, so
                // NearestPoint must pick the same one on ties, including runs of equal times.
                if (std::fabs(data.times[i] - at) < std::fabs(data.times[best] - at)) {
                    best = i;
                }
            }
            EXPECT_EQ(best, NearestPoint(data, at)) << "at " << at;
        }
    }
}

// The Plot window's first place: the side of the workbench with the most room, smaller to fit,
// never below its least size; none when the workbench leaves no room.
TEST(PlotPlace, BesideTheWorkbenchOnTheSideWithTheMostRoom) {
    // The size wanted for the Plot window, and the least it may shrink to; the gap from the
    // workbench is 8 pixels.
    const wxSize wanted(760, 460);
    const wxSize least(360, 240);
    struct Case {
        const char* what;
        wxRect screen;
        wxRect bench;
        wxRect expected;
    };
    // Worked: a bench from x 100 to 500 leaves 1280 - 508 = 772 pixels on the right, enough for
    // 760, so x is 508. A bench at the bottom edge cannot keep y 800, so the window moves up to
    // 1024 - 460 = 564. Above a bench at y 500 it lands at 500 - 8 - 460 = 32. A bench from 300 to
    // 1000 leaves at most 292 beside and 192 above, below the least size, so nothing.
    const Case cases[] = {
        {"room everywhere: right", {0, 0, 1280, 1024}, {100, 100, 400, 300}, {508, 100, 760, 460}},
        {"more below than right", {0, 0, 1280, 1024}, {0, 0, 782, 716}, {0, 724, 760, 300}},
        {"only left, narrower", {0, 0, 1280, 1024}, {614, 102, 666, 716}, {0, 102, 606, 460}},
        {"beside, kept on the screen",
         {0, 0, 1280, 1024},
         {0, 800, 400, 224},
         {408, 564, 760, 460}},
        {"above only", {0, 0, 1280, 1024}, {0, 500, 1280, 524}, {0, 32, 760, 460}},
        {"a second screen", {1280, 0, 1920, 1080}, {1280, 0, 1000, 1080}, {2288, 0, 760, 460}},
        {"no room", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {}},
        {"too little room", {0, 0, 1280, 1024}, {300, 200, 700, 700}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty rectangle means there is nowhere to place the window.
        const wxRect place = PlaceBeside(c.bench, c.screen, wanted, least, 8);
        EXPECT_EQ(c.expected, place)
            << place.x << "," << place.y << " " << place.width << "x" << place.height;
        // A placement must lie wholly on the screen and must not cover the workbench.
        if (!place.IsEmpty()) {
            EXPECT_TRUE(c.screen.Contains(place));
            EXPECT_FALSE(place.Intersects(c.bench));
        }
    }
}

}  // namespace
