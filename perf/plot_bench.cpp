// The Plot window's drawing, each figure beside its baseline measured in the same process:
//   repaint  a plot of 100,000 points in a plot area 1200 pixels wide, against the same view
//            showing 1,000 points: the view's whole drawing into a bitmap of its size, and the
//            real paint path (Refresh until the paint handler has run, which includes the
//            toolkit's frame pacing). "cold": the plot was just set, so its points are
//            summarised per pixel column again (a new plot, a new size); "warm": only the
//            marker of the point under the mouse moved;
//   read     the points file of 100,000 points, against 1,000 points (per point);
//   run      a script that plots (s-plot of 1,000 and of 100,000 points) through the host's
//            Nyquist effect and the redirector, with Kettova's plot part (wrapped s-plot, mark,
//            file read into a plot), against the same run whose prelude only points
//            *default-plot-file* into the private folder (same interpreter work, no plot part).
// Run under xvfb-run: plot_bench [rounds].
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "bench/plot/PlotData.h"
#include "bench/plot/PlotView.h"
#include "editor/NyqTextCtrl.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "host/text/LispString.h"
#include "perf/BenchSupport.h"
#include "run/NyqRedirector.h"
#include "run/RunAdditions.h"
#include "run/RunPlots.h"

namespace {

double Ms(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A points file as s-plot writes it: a decaying tone with a little noise, over 2 seconds.
std::string PointsText(size_t count) {
    std::string text;
    char line[64];
    unsigned noise = 1;
    for (size_t i = 0; i < count; ++i) {
        const double t = 2.0 * i / count;
        noise = noise * 1664525u + 1013904223u;
        const double v = std::exp(-t) * std::sin(2 * M_PI * 220 * t) +
                         0.05 * (int(noise >> 16) - 32768) / 32768.0;
        std::snprintf(line, sizeof line, "%g %g\n", t, v);
        text += line;
    }
    return text;
}

std::shared_ptr<const PlotData> MakePlot(size_t count) {
    PlotAnnouncement said;
    said.points = static_cast<long long>(count);
    said.hasRange = true;
    said.end = 2.0;
    return std::make_shared<const PlotData>(ParsePlotText(PointsText(count), said));
}

int gPaints = 0;

// One repaint through the window system: Refresh, then the toolkit's turns until the view's
// paint handler has run (GTK 3 paints on its frame clock, Update alone may not).
double RepaintOnScreen(PlotView* view, const std::function<void()>& change) {
    view->Update();  // nothing of an earlier change left to paint
    const int before = gPaints;
    const BenchClock::time_point start = BenchClock::now();
    change();
    view->Refresh();
    view->Update();
    while (gPaints == before && BenchClock::now() - start < std::chrono::seconds(2)) {
        wxYield();
    }
    return Ms(BenchClock::now() - start);
}

// One view showing one plot, with a bitmap of its size to draw into.
struct Subject {
    PlotView* view;
    std::shared_ptr<const PlotData> plot;
    wxBitmap target;
    long point = 0;
};

// The view's change before a repaint: `cold`, the plot set again, so its points are summarised
// per pixel column again (a new plot, a new size); warm, only the read-out point moved.
void Change(Subject& s, bool cold) {
    if (cold) {
        s.view->SetPlot(s.plot);
    } else {
        s.point = (s.point + 997) % static_cast<long>(s.plot->Size());
        s.view->SetPoint(s.point);
    }
}

double DrawInMemory(Subject& s, bool cold) {
    wxMemoryDC dc(s.target);
    const BenchClock::time_point start = BenchClock::now();
    Change(s, cold);
    s.view->Draw(dc, s.target.GetSize());
    return Ms(BenchClock::now() - start);
}

// Figures of the big plot's repaint and the small one's, taken in turn (the machine's speed
// drifts), with the ratio of each pair.
struct Pairs {
    std::vector<double> big, small, ratio;
    void Add(double b, double s) {
        big.push_back(b);
        small.push_back(s);
        ratio.push_back(b / s);
    }
    void Report(const char* what) const {
        std::printf("  %-34s 100,000 points %6.2f ms, 1,000 points %6.2f ms, ratio %.2f\n", what,
                    Median(big), Median(small), Median(ratio));
    }
};

double Read(const std::string& path, size_t count) {
    PlotAnnouncement said;
    said.points = static_cast<long long>(count);
    return MedianMs([&] {
        const PlotData data = ReadPlotFile(path, said);
        if (data.Size() != count) {
            std::fprintf(stderr, "read %zu of %zu points\n", data.Size(), count);
            exit(1);
        }
    });
}

// One run of `script` as the workbench makes it; `plots` adds the plot part, else the prelude
// only points the plot file into the private folder. Returns the milliseconds of the run.
double RunScript(SonavelProject* project, NyqTextCtrl* view, const std::string& script, bool plots,
                 size_t expectPoints) {
    const BenchClock::time_point start = BenchClock::now();
    RunAdditions additions;
    std::string why;
    if (!additions.Open(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        exit(1);
    }
    size_t points = 0;
    int made = 0;
    if (plots) {
        AddPlotPart(additions, [&](std::shared_ptr<const PlotData> plot) {
            points = plot->Size();
            ++made;
        });
    } else {
        additions.AddPrelude("(setq *default-plot-file* " +
                             LispString(additions.PathOf("points.dat")) + ")");
    }
    std::string command;
    const std::wstring wide(script.begin(), script.end());
    additions.BuildCommand(wide, &command, &why);
    NyquistEffect effect("Kettova");
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    effect.SetCommand(wxString::FromUTF8(command));
    effect.RedirectOutput();
    bool ok = false;
    {
        NyqRedirector redirector(view, nullptr, OutputLimits(), &additions.Filter());
        ok = project->OnEffect(id, 0);
    }
    additions.End(ok);
    EffectManager::Get().UnregisterEffect(id);
    const double ms = Ms(BenchClock::now() - start);
    if (!ok || (plots && (made != 1 || points != expectPoints))) {
        std::fprintf(stderr, "the run failed or made no plot of %zu points\n", expectPoints);
        exit(1);
    }
    view->ChangeValue("");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    const auto big = MakePlot(100000);
    const auto small = MakePlot(1000);

    // Two windows, one per plot, each with a plot area 1200 pixels wide.
    Subject subjects[2];
    wxFrame* frames[2];
    int width = 0;
    for (int i = 0; i < 2; ++i) {
        frames[i] = new wxFrame(nullptr, wxID_ANY, "Plot", wxPoint(0, i * 480), wxSize(1300, 460));
        auto* view = new PlotView(frames[i]);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frames[i]->SetSizer(sizer);
        frames[i]->Show();
        subjects[i].view = view;
        subjects[i].plot = i == 0 ? big : small;
        view->SetPlot(subjects[i].plot);
        Drain();
        const wxSize margins =
            view->GetClientSize() - view->PlotArea(view->GetClientSize()).GetSize();
        frames[i]->SetClientSize(1200 + margins.x, 440);
        Drain();
        width = view->PlotArea(view->GetClientSize()).width;
        subjects[i].target = wxBitmap(view->GetClientSize());
        view->Bind(wxEVT_PAINT, [](wxPaintEvent& event) {
            ++gPaints;
            event.Skip();
        });
    }

    Pairs cold, warm, coldScreen, warmScreen;
    for (int r = 0; r < rounds * 21; ++r) {
        for (const bool isCold : {true, false}) {
            const double b = DrawInMemory(subjects[0], isCold);
            const double s = DrawInMemory(subjects[1], isCold);
            (isCold ? cold : warm).Add(b, s);
            const double bs =
                RepaintOnScreen(subjects[0].view, [&] { Change(subjects[0], isCold); });
            const double ss =
                RepaintOnScreen(subjects[1].view, [&] { Change(subjects[1], isCold); });
            (isCold ? coldScreen : warmScreen).Add(bs, ss);
        }
    }
    std::printf(
        "repaint of a plot area %d px wide (goal: under 16 ms, at most 2x of 1,000; the "
        "ratio is the median of pairs taken in turn):\n",
        width);
    cold.Report("cold, the view's drawing:");
    warm.Report("warm, the view's drawing:");
    coldScreen.Report("cold, until painted on screen:");
    warmScreen.Report("warm, until painted on screen:");
    for (wxFrame* frame : frames) {
        frame->Destroy();
    }
    Drain();

    const std::string bigPath = "/tmp/plot-bench-100000.dat";
    const std::string smallPath = "/tmp/plot-bench-1000.dat";
    std::ofstream(bigPath) << PointsText(100000);
    std::ofstream(smallPath) << PointsText(1000);
    std::vector<double> bigRead, smallRead;
    for (int r = 0; r < rounds; ++r) {
        smallRead.push_back(Read(smallPath, 1000));
        bigRead.push_back(Read(bigPath, 100000));
    }
    std::printf("read: 100,000 points %.2f ms, 1,000 points %.3f ms, per point ratio %.2f\n",
                Median(bigRead), Median(smallRead),
                (Median(bigRead) / 100000) / (Median(smallRead) / 1000));
    unlink(bigPath.c_str());
    unlink(smallPath.c_str());

    char prefs[] = "/tmp/plot-bench-prefs-XXXXXX";
    close(mkstemp(prefs));
    InitPreferences(prefs);
    auto* project = new SonavelProject("Bench");
    SetActiveProject(project);
    auto* outputFrame = new wxFrame(nullptr, wxID_ANY, "Output");
    auto* output = new NyqTextCtrl(outputFrame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    outputFrame->Show();
    Drain();
    for (const size_t count : {size_t(1000), size_t(100000)}) {
        const std::string script = count == 1000
                                       ? "(s-plot (osc 60 2))\n"
                                       : "(s-plot (osc 60 3) 3 " + std::to_string(count) + ")\n";
        RunScript(project, output, script, true, count);  // warm-up
        std::vector<double> with, without, ratio;
        for (int r = 0; r < rounds; ++r) {
            with.push_back(RunScript(project, output, script, true, count));
            without.push_back(RunScript(project, output, script, false, count));
            ratio.push_back(with.back() / without.back());
        }
        std::printf(
            "run of an s-plot of %zu points: with the plot part %.0f ms, without %.0f ms, ratio "
            "%.2f (median of pairs)\n",
            count, Median(with), Median(without), Median(ratio));
    }
    SetActiveProject(nullptr);
    project->Destroy();
    outputFrame->Destroy();
    Drain();
    unlink(prefs);
    wxEntryCleanup();
    return 0;
}
