/*
 * Turns a PlotData into screen arithmetic: axis ranges with margins, tick positions and their
 * labels, and a per-pixel-column summary of the points that ComputeLineSpans turns into row spans
 * to fill. The column pass and NearestPoint both lean on the points being in time order, as
 * PlotData keeps them.
 */
#include "bench/plot/PlotScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The room added above and below the values, as a part of their span.
constexpr double kValueMargin = 0.05;
// No axis shows more ticks than this, whatever it is asked.
constexpr int kMostTicks = 200;

AxisRange Widened(double low, double high) {
    if (high > low) {
        return AxisRange{low, high};
    }
    // A single time or value: a band around it, as wide as a tenth of its size, at least 1
    // around 0. The band must be wider than the double's step there.
    const double half = low == 0.0 ? 1.0 : std::max(std::fabs(low) * 0.1, 1e-300);
    // Example: a lone value of 3 gives [2.7, 3.3]; a lone 0 gives [-1, 1].
    return AxisRange{low - half, low + half};
}

std::string Label(double value, double step, bool exponent) {
    // A tick that should be 0 but is a rounding error away from it.
    if (std::fabs(value) < step * 1e-6) {
        value = 0.0;
    }
    char text[64];
    if (exponent) {
        // Enough significant digits that neighbouring ticks differ.
        const double magnitude = std::max(std::fabs(value), step);
        // Digits run from the value's leading decade down to the step's: value 1.5e-6 with step
        // 5e-7 gives -6 - (-7) + 1 = 2 digits, "1.5e-06".
        const int digits = std::clamp(static_cast<int>(std::floor(std::log10(magnitude)) -
                                                       std::floor(std::log10(step) + 1e-9)) +
                                          1,
                                      1, 15);
        std::snprintf(text, sizeof text, "%.*g", digits, value);
    } else {
        // Decimals reach the step's leading digit: step 0.005 gives 3, step 20 gives 0; the 1e-9
        // keeps a power of ten whose logarithm comes out a hair low from counting as the next
        // decade down.
        const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

}  // namespace

AxisRange TimeAxis(const PlotData& data) {
    return Widened(data.ShownStart(), data.ShownEnd());
}

AxisRange ValueAxis(const PlotData& data) {
    if (data.Size() == 0) {
        return AxisRange{-1.0, 1.0};
    }
    if (data.maxValue > data.minValue) {
        // Example: values 0 to 10 give a margin of 0.5 and the range [-0.5, 10.5].
        const double margin = (data.maxValue - data.minValue) * kValueMargin;
        return AxisRange{data.minValue - margin, data.maxValue + margin};
    }
    return Widened(data.minValue, data.maxValue);
}

AxisTicks ChooseTicks(const AxisRange& range, int pixels, int minSpacing) {
    AxisTicks ticks;
    const double span = range.high - range.low;
    if (pixels <= 0 || !(span > 0.0) || !std::isfinite(span)) {
        return ticks;
    }
    // Example: 300 pixels at 40 apart allow 7 ticks; for [-0.5, 10.5] the least step is 1.57,
    // factor 1 falls short and 2 is taken, giving ticks 0, 2, ..., 10. Factor 10 always passes,
    // since power never exceeds least.
    const int most = std::clamp(pixels / std::max(1, minSpacing), 1, kMostTicks);
    const double least = span / most;
    double power = std::pow(10.0, std::floor(std::log10(least)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= least * (1 - 1e-9)) {
            break;
        }
    }
    ticks.step = step;
    const double largest = std::max(std::fabs(range.low), std::fabs(range.high));
    const bool exponent = step < 1e-5 || largest >= 1e7;
    const double first = std::ceil(range.low / step - 1e-9);
    for (int i = 0; i <= most + 1; ++i) {
        // Each tick is computed from its index rather than by adding the step, so rounding does
        // not build up along the axis; the loop bound caps the count at most + 2.
        const double at = (first + i) * step;
        if (at > range.high + step * 1e-9) {
            break;
        }
        ticks.at.push_back(at);
        ticks.labels.push_back(Label(at, step, exponent));
    }
    return ticks;
}

void ComputePlotColumns(const PlotData& data, const AxisRange& axis, int width,
                        std::vector<PlotColumn>* columns) {
    columns->assign(std::max(0, width), PlotColumn());
    if (width <= 0) {
        return;
    }
    // Example: axis [0, 0.01] over 441 columns gives a scale of 44100; time 0.005 lands at 220.5,
    // column 220, and time 0.01 at 441, clamped into column 440.
    const double scale = width / (axis.high - axis.low);
    const double lastColumn = width - 1;
    const size_t count = data.Size();
    const double* times = data.times.data();
    const double* values = data.values.data();
    PlotColumn* const out = columns->data();
    // The points are in time order: a column's points come one after another, and are summed
    // up in registers until the next column begins.
    PlotColumn run;
    int current = -1;
    const auto flush = [&] {
        if (current < 0) {
            return;
        }
        PlotColumn& column = out[current];
        if (column.count == 0) {
            column = run;
        } else {
            column.min = std::min(column.min, run.min);
            column.max = std::max(column.max, run.max);
            column.last = run.last;
            column.count += run.count;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        // Clamped first, the column is never negative: truncating it is taking its floor.
        const int at = static_cast<int>(std::clamp((times[i] - axis.low) * scale, 0.0, lastColumn));
        const double value = values[i];
        if (at != current) {
            flush();
            current = at;
            run = PlotColumn{value, value, value, value, 1};
        } else {
            run.min = std::min(run.min, value);
            run.max = std::max(run.max, value);
            run.last = value;
            ++run.count;
        }
    }
    // The last run has no following column to flush it.
    flush();
}

int ValueRow(double value, const AxisRange& values, int height) {
    // Example: range [0, 10] over 101 rows puts 10 at row 0, 5 at row 50 and 0 at row 100;
    // clamping before rounding keeps far values within int range.
    const double row = (values.high - value) * (height - 1) / (values.high - values.low);
    return static_cast<int>(std::lround(std::clamp(row, -1.0, double(height))));
}

void ComputeLineSpans(const std::vector<PlotColumn>& columns, const AxisRange& values, int height,
                      std::vector<LineSpan>* spans) {
    spans->assign(columns.size(), LineSpan());
    const auto cover = [&](size_t x, int a, int b) {
        LineSpan& span = (*spans)[x];
        const int top = std::max(0, std::min(a, b));
        const int bottom = std::min(height - 1, std::max(a, b));
        if (top > bottom) {
            return;
        }
        if (span.bottom < span.top) {
            span = LineSpan{top, bottom};
        } else {
            span.top = std::min(span.top, top);
            span.bottom = std::max(span.bottom, bottom);
        }
    };
    long previous = -1;
    int previousRow = 0;
    for (size_t x = 0; x < columns.size(); ++x) {
        const PlotColumn& column = columns[x];
        if (column.count == 0) {
            continue;
        }
        const int firstRow = ValueRow(column.first, values, height);
        if (previous >= 0) {
            // Each column from previous + 1 to x gets the part of the straight line between its
            // edges. Example: row 10 at column 2 and row 16 at column 5 give slope 2, so columns
            // 3, 4 and 5 cover rows 10-12, 12-14 and 14-16.
            const double slope = double(firstRow - previousRow) / (long(x) - previous);
            for (long c = previous + 1; c <= long(x); ++c) {
                cover(c, static_cast<int>(std::lround(previousRow + slope * (c - 1 - previous))),
                      static_cast<int>(std::lround(previousRow + slope * (c - previous))));
            }
        }
        cover(x, ValueRow(column.max, values, height), ValueRow(column.min, values, height));
        previous = long(x);
        previousRow = ValueRow(column.last, values, height);
    }
}

size_t NearestPoint(const PlotData& data, double time) {
    const std::vector<double>& times = data.times;
    const auto after = std::lower_bound(times.begin(), times.end(), time);
    // No time before the target: the first point is the nearest.
    if (after == times.begin()) {
        return 0;
    }
    const auto before = after - 1;
    // Of two as near, the earlier; of equal times, the first.
    const double nearer =
        (after == times.end() || time - *before <= *after - time) ? *before : *after;
    // The second search turns the chosen time into the first index holding it. Example: times 0,
    // 1, 2 and target 1.5 tie between 1 and 2, and index 1 is returned.
    return std::lower_bound(times.begin(), times.end(), nearer) - times.begin();
}
