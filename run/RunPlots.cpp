#include "run/RunPlots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "host/text/LispString.h"
#include "run/RunAdditions.h"

namespace {

constexpr const char* kMarkKind = "plot";
constexpr const char* kDefaultName = "points.dat";
constexpr const char* kFilePrefix = "plot-";
constexpr const char* kFileSuffix = ".dat";

// A plot's mark has come: its file is complete.
void TakePlot(const std::string& path, const std::string& outputBefore, const std::string& folder,
              const PlotSink& show) {
    // A call that wrote nothing (it could not open its file, say, and said so) made no plot.
    struct stat info;
    const PlotAnnouncement said = AnnouncementIn(outputBefore);
    if (stat(path.c_str(), &info) != 0 || (info.st_size == 0 && said.points < 0)) {
        if (IsOwnPlotFile(path, folder)) {
            unlink(path.c_str());
        }
        return;
    }
    auto plot = std::make_shared<const PlotData>(ReadPlotFile(path, said));
    // Read once: Kettova's own file goes at once, so that a long run's folder does not fill up.
    if (IsOwnPlotFile(path, folder)) {
        unlink(path.c_str());
    }
    if (show) {
        show(std::move(plot));
    }
}

}  // namespace

std::string PlotPrelude(const std::string& folder, const std::string& markForm) {
    const std::string own = LispString(folder + "/" + kDefaultName);
    const std::string each = LispString(folder + "/" + kFilePrefix + "~a" + kFileSuffix);
    // s-plot is wrapped, not copied: the interpreter's own code writes the file and prints its
    // lines; the arguments pass through as given, so its checks and defaults are its own.
    // While *default-plot-file* is still Kettova's, each call gets a fresh name; the mark
    // follows only a call that returned, when the file is closed.
    // Calls go through Kettova's own names (RunAdditions::Aliases): the script may define
    // its own equal, apply or format.
    return "(setq kettova:plot-default " + own +
           "\n      *default-plot-file* kettova:plot-default"
           "\n      kettova:plot-count 0"
           "\n      kettova:plot-file nil"
           "\n      kettova:s-plot (symbol-function 's-plot))\n"
           "(defun kettova:plot (args)\n"
           "  (kettova:prog1 (kettova:apply kettova:s-plot args)\n"
           "    (kettova:setq kettova:plot-file (kettova:soundfilename *default-plot-file*))\n"
           "    " +
           markForm +
           "))\n"
           "(defun s-plot (&rest args)\n"
           "  (kettova:if (kettova:equal *default-plot-file* kettova:plot-default)\n"
           "      (kettova:progv '(*default-plot-file*)\n"
           "             (kettova:list (kettova:format nil " +
           each +
           " (kettova:setq kettova:plot-count (kettova:+ kettova:plot-count 1))))\n"
           "        (kettova:plot args))\n"
           "      (kettova:plot args)))";
}

PlotAnnouncement AnnouncementIn(std::string_view output) {
    const size_t writing = output.rfind("s-plot: writing ");
    if (writing == std::string_view::npos) {
        return PlotAnnouncement();
    }
    PlotAnnouncement said;
    for (size_t at = output.find('\n', writing); at != std::string_view::npos;) {
        const size_t start = at + 1;
        const size_t end = output.find('\n', start);
        const PlotAnnouncement line = ParseWroteLine(output.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (line.points >= 0) {
            said = line;
        }
        at = end;
    }
    return said;
}

bool IsOwnPlotFile(const std::string& path, const std::string& folder) {
    const std::string prefix = folder + "/" + kFilePrefix;
    const std::string suffix = kFileSuffix;
    if (folder.empty() || path.size() <= prefix.size() + suffix.size() ||
        path.compare(0, prefix.size(), prefix) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    // plot-N.dat: only digits between.
    for (size_t i = prefix.size(); i < path.size() - suffix.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') {
            return false;
        }
    }
    return true;
}

void AddPlotPart(RunAdditions& additions, PlotSink show) {
    const std::string folder = additions.Folder();
    additions.AddPrelude(PlotPrelude(folder, additions.MarkForm(kMarkKind, "kettova:plot-file")));
    additions.AddMarkKind(kMarkKind, [&additions, folder, show](const std::string& path) {
        TakePlot(path, additions.OutputBeforeMark(), folder, show);
    });
}
