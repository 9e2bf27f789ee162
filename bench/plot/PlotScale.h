// The arithmetic of the plot view: the ranges shown, axis ticks at readable steps, the points
// summarised per pixel column, the point nearest a time. Pure, for the view and its tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/plot/PlotData.h"

// A range of an axis, never empty (low < high).
struct AxisRange {
    double low = 0.0;
    double high = 1.0;
};

// The time axis: the data's shown span; a span of no length is widened around it.
AxisRange TimeAxis(const PlotData& data);
// The value axis: the values drawn with a little room above and below; a flat line gets a
// band around it.
AxisRange ValueAxis(const PlotData& data);

// Ticks at every multiple of `step` within the range, `step` being 1, 2 or 5 times a power of
// ten, chosen so that ticks lie at least `minSpacing` of `pixels` apart.
// Each label has as many decimals as the step needs ("0.005"; exponent notation for very large
// or very small steps) and never reads "-0".
struct AxisTicks {
    double step = 1.0;
    std::vector<double> at;
    std::vector<std::string> labels;
};
AxisTicks ChooseTicks(const AxisRange& range, int pixels, int minSpacing);

// One pixel column of the plot: the points in it, summarised. `first` and `last` are the
// values of its first and last point in time order, for the line between columns.
struct PlotColumn {
    double min = 0.0;
    double max = 0.0;
    double first = 0.0;
    double last = 0.0;
    size_t count = 0;  // 0: no point falls in this column
};

// The `width` columns spanning `axis`: point i falls in column floor((t - low) / (high - low)
// * width), the end of the axis in the last column. One pass over the points.
void ComputePlotColumns(const PlotData& data, const AxisRange& axis, int width,
                        std::vector<PlotColumn>* columns);

// The row of `value` in a plot `height` rows high showing `values` (row 0 at the top, the top
// of the axis); values beyond the axis, however far, give -1 or `height`.
int ValueRow(double value, const AxisRange& values, int height);

// The rows a column of the line covers, top to bottom inclusive; bottom < top: none.
struct LineSpan {
    int top = 0;
    int bottom = -1;
};

// The rows the line through the points covers in each column (clamped to the plot): the
// column's own lowest to highest value, and its part of the straight line from the last point
// of the column before that has points to the first point of this one (empty columns between
// get their parts). A line with no gaps covers a run of columns each touching the next.
void ComputeLineSpans(const std::vector<PlotColumn>& columns, const AxisRange& values, int height,
                      std::vector<LineSpan>* spans);

// The index of the point nearest `time` (the earlier of two as near); the data must hold one.
size_t NearestPoint(const PlotData& data, double time);
