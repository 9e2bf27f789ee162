// PlotData: the points of one plot, read from a points file as the interpreter's s-plot writes
// it (a line "time value" per point), with everything that was wrong with the file. Pure: no
// window, no toolkit; the Plot window draws it and tests read files through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the interpreter said it wrote ("Wrote 441 points from 0s to 0.01s").
struct PlotAnnouncement {
    long long points = -1;  // -1: not said
    bool hasRange = false;
    double start = 0.0;  // seconds, when hasRange
    double end = 0.0;
};

// One thing wrong with a points file. `count` and `line` (1-based, the first line concerned)
// are given where the kind has them.
struct PlotIssue {
    enum Kind {
        Unreadable,  // the file could not be opened or read; `reason` says why
        NotAFile,    // a folder, a pipe, a device: never read
        Empty,       // no point at all
        NotNumbers,  // `count` lines are not two numbers
        NotFinite,   // `count` points have a NaN or infinite time or value
        Missing,     // `count` of the announced points are not in the file
        Extra,       // `count` points more than announced
        Unfinished,  // the last line has no end (the file was cut short): not drawn
        TooMany,     // the file goes on beyond the points kept; `count` points were kept
        OutOfOrder,  // times go back at `line`: the points are drawn in time order
    };
    Kind kind;
    size_t count = 0;
    size_t line = 0;
    std::string reason;
};

struct PlotData {
    // The points that are drawn, in time order: finite times and values only.
    std::vector<double> times;
    std::vector<double> values;
    std::vector<PlotIssue> issues;
    PlotAnnouncement announced;
    // Ranges of the points drawn (0 when there are none).
    double minTime = 0.0;
    double maxTime = 0.0;
    double minValue = 0.0;
    double maxValue = 0.0;

    size_t Size() const { return times.size(); }
    bool Has(PlotIssue::Kind kind) const;
    const PlotIssue* Find(PlotIssue::Kind kind) const;
    // The time span the plot shows: the announced range, widened to hold every point drawn.
    double ShownStart() const;
    double ShownEnd() const;
};

// What the reader takes at most: beyond either, the rest of the file is left unread and
// told as PlotIssue::TooMany. s-plot writes about 20 bytes a point.
struct PlotLimits {
    size_t maxPoints = 1000000;
    size_t maxBytes = size_t(64) << 20;
};

// Parses the text of a points file. `complete`: `text` is the whole file (false: the reader
// stopped at its limit, and the last line may be cut by that, not by the writer).
PlotData ParsePlotText(std::string_view text, const PlotAnnouncement& announced,
                       const PlotLimits& limits = PlotLimits(), bool complete = true);

// Reads the regular file at `path`, never waiting on anything that is not one (a pipe, a
// device), and parses it.
PlotData ReadPlotFile(const std::string& path, const PlotAnnouncement& announced,
                      const PlotLimits& limits = PlotLimits());

// The announcement in one line of the interpreter's output; points < 0 when the line is not
// one ("Wrote N points from As to Bs", any leading blanks).
PlotAnnouncement ParseWroteLine(std::string_view line);
