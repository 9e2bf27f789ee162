/*
 * Reads a text file of "time value" lines for the plot window into PlotData: paired times and
 * values, their ranges, and a list of issues. ReadPlotFile opens the path without blocking,
 * accepts only a regular file, and reads up to limits.maxBytes, probing one more byte to learn
 * whether the file was cut. ParsePlotText then walks the lines, keeps lines that hold two finite
 * numbers, stops at limits.maxPoints, and records each kind of problem once with a count and the
 * first line it occurs on. It sorts the points if the times go back, then takes the minimum and
 * maximum. ParseWroteLine reads a "Wrote N points from Xs to Ys" line into a PlotAnnouncement; its
 * count is checked against the point lines, and its range widens the shown start and end.
 */
#include "bench/plot/PlotData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// '\n' is not blank: it ends a line, and ParsePlotText splits on it before any blanks are skipped.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    return p;
}

// One number at `p`, as printf's %g writes it (also "inf", "nan", a leading '+'), read in the
// C locale whatever the host's locale is. A number too large for a double reads as infinity,
// one too small as 0. Returns where the number ends, or null when there is none.
const char* ParseNumber(const char* p, const char* end, double* value) {
    // std::from_chars rejects a leading '+', so the number is read from after it. The token runs
    // to the next blank, so "1.5x" fails: from_chars stops before 'x' and result.ptr is not
    // numberEnd.
    const char* start = p;
    if (p < end && *p == '+') {
        ++start;
    }
    const char* numberEnd = start;
    while (numberEnd < end && !IsBlank(*numberEnd)) {
        ++numberEnd;
    }
    if (numberEnd == start) {
        return nullptr;
    }
    const std::from_chars_result result =
        std::from_chars(start, numberEnd, *value, std::chars_format::general);
    if (result.ptr != numberEnd) {
        return nullptr;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset when it is out of range, so the value is chosen here.
        // An 'e' followed by '-' means underflow: "1e-400" gives 0. Otherwise "-1e400" gives
        // -infinity, and a long digit string with no 'e' gives infinity.
        const char* exponent =
            std::find_if(start, numberEnd, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent + 1 < numberEnd && exponent[1] == '-';
        const bool negative = *start == '-';
        *value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    } else if (result.ec != std::errc()) {
        return nullptr;
    }
    return numberEnd;
}

void AddIssue(PlotData& data, PlotIssue::Kind kind, size_t count = 0, size_t line = 0,
              std::string reason = std::string()) {
    data.issues.push_back(PlotIssue{kind, count, line, std::move(reason)});
}

// Sorts the points by time, keeping the file's order among equal times.
void SortByTime(PlotData& data) {
    // An index order is sorted and then both arrays are gathered from it, so each time keeps its
    // value. For times {2, 1, 1} the order is {1, 2, 0}.
    std::vector<size_t> order(data.times.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return data.times[a] < data.times[b]; });
    std::vector<double> times(order.size());
    std::vector<double> values(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        times[i] = data.times[order[i]];
        values[i] = data.values[order[i]];
    }
    data.times.swap(times);
    data.values.swap(values);
}

}  // namespace

bool PlotData::Has(PlotIssue::Kind kind) const {
    return Find(kind) != nullptr;
}

const PlotIssue* PlotData::Find(PlotIssue::Kind kind) const {
    for (const PlotIssue& issue : issues) {
        if (issue.kind == kind) {
            return &issue;
        }
    }
    return nullptr;
}

// With a valid announced range the shown span covers both it and the data. Announced 0 to 1 with
// data from -0.5 shows from -0.5; with no points, the announced range alone is shown.
double PlotData::ShownStart() const {
    if (announced.hasRange) {
        return times.empty() ? announced.start : std::min(announced.start, minTime);
    }
    return minTime;
}

double PlotData::ShownEnd() const {
    if (announced.hasRange) {
        return times.empty() ? announced.end : std::max(announced.end, maxTime);
    }
    return maxTime;
}

PlotData ParsePlotText(std::string_view text, const PlotAnnouncement& announced,
                       const PlotLimits& limits, bool complete) {
    PlotData data;
    data.announced = announced;
    // An announced range that is not finite or runs backwards (start 5, end 1) is dropped, so
    // ShownStart and ShownEnd fall back to the data.
    if (announced.hasRange && !(std::isfinite(announced.start) && std::isfinite(announced.end) &&
                                announced.start <= announced.end)) {
        data.announced.hasRange = false;
    }

    size_t lineNumber = 0;
    // Malformed and non-finite lines count here too, so Missing and Extra compare the announced
    // count with the lines the file holds, not with the good points.
    size_t pointLines = 0;  // lines that are meant as points, whatever they hold
    size_t notNumbers = 0, firstNotNumbers = 0;
    size_t notFinite = 0, firstNotFinite = 0;
    size_t outOfOrderLine = 0;
    bool stoppedAtLimit = false;
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const bool finished = newline != nullptr;
        const char* const lineEnd = finished ? newline : end;
        ++lineNumber;
        const char* q = SkipBlanks(p, lineEnd);
        p = finished ? newline + 1 : end;
        if (q == lineEnd) {
            continue;  // a blank line is no point
        }
        // The last line has no newline. If the whole file was read, the writer stopped mid-line
        // and Unfinished is reported. If the read stopped at maxBytes, the partial line is dropped
        // without an issue and TooMany follows below.
        if (!finished) {
            // The reader's own cut is not the file's fault; the writer's is.
            if (complete) {
                AddIssue(data, PlotIssue::Unfinished, 1, lineNumber);
            }
            break;
        }
        // The limit is checked before parsing and counts good points only. With maxPoints 2 and
        // three good lines, the third line stops the loop.
        if (data.times.size() == limits.maxPoints) {
            stoppedAtLimit = true;
            break;
        }
        ++pointLines;
        double time = 0.0;
        double value = 0.0;
        const char* afterTime = ParseNumber(q, lineEnd, &time);
        const char* afterValue =
            afterTime ? ParseNumber(SkipBlanks(afterTime, lineEnd), lineEnd, &value) : nullptr;
        if (!afterValue || SkipBlanks(afterValue, lineEnd) != lineEnd) {
            // The post-increment records the first bad line number only once.
            if (notNumbers++ == 0) {
                firstNotNumbers = lineNumber;
            }
            continue;
        }
        if (!std::isfinite(time) || !std::isfinite(value)) {
            if (notFinite++ == 0) {
                firstNotFinite = lineNumber;
            }
            continue;
        }
        // Only the first backward step is remembered; the points stay in file order until they are
        // sorted after the loop.
        if (!data.times.empty() && time < data.times.back() && outOfOrderLine == 0) {
            outOfOrderLine = lineNumber;
        }
        data.times.push_back(time);
        data.values.push_back(value);
    }
    // A read cut at maxBytes is reported as TooMany, and the announced count is then not judged,
    // since the rest of the file was never seen.
    if (!complete) {
        stoppedAtLimit = true;
    }

    // Empty needs no point lines, no stop and no unfinished line; for example, a file that holds
    // only blank lines.
    if (pointLines == 0 && !stoppedAtLimit && !data.Has(PlotIssue::Unfinished)) {
        AddIssue(data, PlotIssue::Empty);
    }
    if (notNumbers > 0) {
        AddIssue(data, PlotIssue::NotNumbers, notNumbers, firstNotNumbers);
    }
    if (notFinite > 0) {
        AddIssue(data, PlotIssue::NotFinite, notFinite, firstNotFinite);
    }
    if (stoppedAtLimit) {
        AddIssue(data, PlotIssue::TooMany, data.times.size());
    } else if (announced.points >= 0) {
        const auto said = static_cast<unsigned long long>(announced.points);
        if (pointLines < said) {
            AddIssue(data, PlotIssue::Missing, said - pointLines);
        } else if (pointLines > said) {
            AddIssue(data, PlotIssue::Extra, pointLines - said);
        }
    }
    // Sorting comes before the extremes below, which take the minimum and maximum time from front
    // and back.
    if (outOfOrderLine > 0) {
        AddIssue(data, PlotIssue::OutOfOrder, 0, outOfOrderLine);
        SortByTime(data);
    }

    if (!data.times.empty()) {
        data.minTime = data.times.front();
        data.maxTime = data.times.back();
        const auto [low, high] = std::minmax_element(data.values.begin(), data.values.end());
        data.minValue = *low;
        data.maxValue = *high;
    }
    return data;
}

PlotData ReadPlotFile(const std::string& path, const PlotAnnouncement& announced,
                      const PlotLimits& limits) {
    // A failed read returns the announcement and one issue, with no points.
    PlotData failed;
    failed.announced = announced;
    // Non-blocking: a pipe put where the file should be must not stop the window.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failed.issues.push_back(PlotIssue{PlotIssue::Unreadable, 0, 0, std::strerror(errno)});
        return failed;
    }
    struct stat info {};
    // A directory, pipe or device is rejected as NotAFile, and so is a failing fstat.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        failed.issues.push_back(PlotIssue{PlotIssue::NotAFile, 0, 0, std::string()});
        return failed;
    }
    std::string text;
    // The buffer starts at the size fstat gave, capped at maxBytes. A reported size of 0 starts it
    // empty, and the loop grows it.
    text.resize(std::min<size_t>(limits.maxBytes, info.st_size > 0 ? info.st_size : 0));
    size_t got = 0;
    bool complete = true;
    for (;;) {
        if (got == text.size()) {
            // Here got equals maxBytes. A probe that reads 0 bytes means end of file and the text
            // is complete; a byte read, or a read error, marks it incomplete.
            if (got >= limits.maxBytes) {
                // One byte more says whether the file goes on.
                char probe;
                ssize_t more;
                do {
                    more = read(fd, &probe, 1);
                } while (more < 0 && errno == EINTR);
                complete = more == 0;
                break;
            }
            // The file grew since fstat: read on, up to the limit.
            text.resize(std::min(limits.maxBytes, std::max<size_t>(4096, got * 2)));
        }
        // A read that is interrupted by a signal (EINTR) is retried without losing data.
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            close(fd);
            failed.issues.push_back(PlotIssue{PlotIssue::Unreadable, 0, 0, std::strerror(error)});
            return failed;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    // The buffer shrinks to the bytes actually read, in case the file shrank since fstat.
    text.resize(got);
    return ParsePlotText(text, announced, limits, complete);
}

// Each part must match exactly, or the default announcement is returned unchanged. "Wrote 441
// points from 0s to 0.01s" gives 441 points and the range 0 to 0.01.
PlotAnnouncement ParseWroteLine(std::string_view line) {
    PlotAnnouncement said;
    const char* p = SkipBlanks(line.data(), line.data() + line.size());
    const char* const end = line.data() + line.size();
    // Matches a literal at p and moves past it, checking the length first so it never reads past
    // end.
    const auto word = [&](std::string_view expected) {
        if (static_cast<size_t>(end - p) < expected.size() ||
            std::string_view(p, expected.size()) != expected) {
            return false;
        }
        p += expected.size();
        return true;
    };
    long long points = -1;
    if (!word("Wrote ")) {
        return said;
    }
    // The integer from_chars takes no '+' or leading blank, and a negative count is refused.
    const std::from_chars_result count = std::from_chars(p, end, points);
    if (count.ec != std::errc() || points < 0) {
        return said;
    }
    p = count.ptr;
    if (!word(" points from ")) {
        return said;
    }
    // "0s to 0.01s": the numbers end at the 's'.
    double start = 0.0;
    double stop = 0.0;
    const std::from_chars_result first = std::from_chars(p, end, start);
    if (first.ec != std::errc()) {
        return said;
    }
    p = first.ptr;
    if (!word("s to ")) {
        return said;
    }
    const std::from_chars_result second = std::from_chars(p, end, stop);
    if (second.ec != std::errc()) {
        return said;
    }
    p = second.ptr;
    // Text after the final "s" is ignored.
    if (!word("s")) {
        return said;
    }
    // The count is kept even when the range is unusable; the range is set only when it is finite
    // and in order.
    said.points = points;
    if (std::isfinite(start) && std::isfinite(stop) && start <= stop) {
        said.hasRange = true;
        said.start = start;
        said.end = stop;
    }
    return said;
}
