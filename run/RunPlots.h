// RunPlots: the plot part of a run (see RunAdditions). Its prelude points the interpreter's
// plot file (*default-plot-file*) into the run's private folder, and has each s-plot call write
// a file of its own there (the output reaches Kettova later than the script goes on: a second
// call must not overwrite a file not read yet), then print a mark naming the file once the
// interpreter has said it wrote it. The mark's handler reads the file, removes it, and hands
// the plot on. A script that sets *default-plot-file* itself gets its file where it said, read
// and kept. What s-plot prints is shown as it is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bench/plot/PlotData.h"

class RunAdditions;

using PlotSink = std::function<void(std::shared_ptr<const PlotData> plot)>;

// Adds the plot part to `additions`, which must be open (it names the folder). Each plot the
// run makes goes to `show`, during the run, as soon as its mark has arrived.
void AddPlotPart(RunAdditions& additions, PlotSink show);

// The Lisp of the prelude, for a run whose private folder is `folder`; `markForm` is the form
// that prints the plot mark, its payload the value of kettova:plot-file.
std::string PlotPrelude(const std::string& folder, const std::string& markForm);

// What s-plot announced in the output it printed before its mark: the "Wrote N points" line
// after its last "s-plot: writing" line; nothing announced when there is none.
PlotAnnouncement AnnouncementIn(std::string_view output);

// Whether `path` is a points file the prelude names in `folder` (Kettova's own, to remove).
bool IsOwnPlotFile(const std::string& path, const std::string& folder);
