// A script that prints 100,000 short lines, run three ways in one process:
//   bare     `ny` reading the script on its standard input, its output drained from a pipe;
//   full     Go as the workbench does it: the host's Nyquist effect applied by a project,
//            std::cout carried by the redirector into a read-only output view, timed until
//            the last line is in the view and the event queue is drained;
//   stop     the same run, stopped after a while: time from Stop to the return of OnEffect;
//   gtk      the toolkit's floor: the lines inserted straight into a GTK text view with no wx,
//            one insert per line and 1,000 lines per insert, timed the same way.
//   endless  `(loop (princ "x"))`, one line that never ends, stopped after a few seconds.
// During the full run a 10 ms timer stands in for a user's events, and the longest gap
// between two idle events is recorded (and the 99th percentile: on a machine shared with
// others, the longest gap also measures how long this process waited for a processor). The
// process's peak memory is taken over the full run alone. The time spent in the view's
// appends (inserting and bounding the text) is shown beside the full time; the rest is the
// interpreter, the pipe, the filter and the toolkit's layout and drawing.
// Run under xvfb-run:  nyquist_bench [rounds] [lines] [mode]  (mode 0: skip the slow per-line
// floors, for a million lines; mode 2: the bounded view alone, lines handed to it without an
// interpreter, beside GTK alone; BENCH_MAX_LINES then sets the view's line limit, to compare a
// view that never drops). The figures that matter are the ratios against the
// bare interpreter, measured alternately in the same process.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "editor/NyqTextCtrl.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "perf/BenchSupport.h"
#include "run/NyqRedirector.h"
#include "run/OutputLog.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int gLines = 100000;

std::string Script() {
    return "(dotimes (i " + std::to_string(gLines) + ") (print i))\n";
}

// The process's peak resident memory, in MB; ResetPeak starts a new peak.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return -1;
}

// The output view, timing its own appends.
class TimedView : public NyqTextCtrl {
  public:
    using NyqTextCtrl::NyqTextCtrl;
    void AppendText(const wxString& text) override {
        const Clock::time_point start = Clock::now();
        NyqTextCtrl::AppendText(text);
        spent += Clock::now() - start;
    }
    Clock::duration spent{};
};

// `ny` as a user would run it in a shell: the script on its input, output into a pipe that
// is read to the end.
double RunBare() {
    char input[] = "/tmp/nyquist-bench-XXXXXX";
    const int fd = mkstemp(input);
    const std::string text = "\x06" + Script() + "(exit)\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::perror("write");
    }
    lseek(fd, 0, SEEK_SET);
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char ny[] = "ny";
    char* argv[] = {ny, nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "ny", &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start ny\n");
        std::exit(2);
    }
    close(out[1]);
    char buffer[65536];
    size_t total = 0;
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        total += n;
    }
    int status;
    waitpid(pid, &status, 0);
    const double elapsed = Ms(Clock::now() - start);
    close(out[0]);
    close(fd);
    unlink(input);
    posix_spawn_file_actions_destroy(&actions);
    if (total < static_cast<size_t>(gLines) * 2) {
        std::fprintf(stderr, "bare run printed too little (%zu bytes)\n", total);
    }
    return elapsed;
}

// The output font as the workbench sets it: the control's default style, which every append
// is shown in.
void SetOutputFont(wxTextCtrl* view) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    font.SetEncoding(wxFONTENCODING_SYSTEM);
    wxTextAttr attr;
    attr.SetFont(font);
    view->SetDefaultStyle(attr);
}

// Turns the event loop until nothing is pending, not even an idle handler's request.
void DrainUntilIdle() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    if (!loop) {
        own = std::make_unique<wxGUIEventLoop>();
        loop = own.get();
    }
    wxEventLoopActivator activate(loop);
    for (;;) {
        bool busy = false;
        while (loop->Pending()) {
            loop->Dispatch();
            busy = true;
        }
        if (wxTheApp->ProcessIdle()) {
            busy = true;
        }
        if (!busy && !loop->Pending()) {
            break;
        }
    }
}

// The text control's own share: the same lines appended one AppendText each, with no
// interpreter and no redirector, timed the same way (until drained). Measured on the output
// view and on a plain toolkit control of the same style.
double RunAppendsOnly(wxTextCtrl* view) {
    view->Clear();
    DrainUntilIdle();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < gLines; ++i) {
        view->AppendText(wxString::Format("%d\n", i));
        if (i % 1000 == 999) {
            wxTheApp->Yield();
        }
    }
    DrainUntilIdle();
    return Ms(Clock::now() - start);
}

// The same lines inserted at the end of a read-only GTK text view (no wrapping, as the output
// view in this benchmark), `perInsert` lines per insert, until drained.
double RunRawGtk(int perInsert) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 700, 500);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    DrainUntilIdle();
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    std::string batch;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < gLines; ++i) {
        batch += std::to_string(i);
        batch += '\n';
        if ((i + 1) % perInsert == 0 || i + 1 == gLines) {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(buffer, &end);
            gtk_text_buffer_insert(buffer, &end, batch.data(), gint(batch.size()));
            batch.clear();
        }
        if (i % 1000 == 999) {
            wxTheApp->Yield();
        }
    }
    DrainUntilIdle();
    const double elapsed = Ms(Clock::now() - start);
    gtk_widget_destroy(window);
    DrainUntilIdle();
    return elapsed;
}

// The bounded view alone: the lines handed to an OutputLog 1,000 at a time (as the runner's
// pieces come), the event loop turned between pieces, until drained. Returns the total; `inLog`
// gets the time inside the log's appends (the insertions, and the drops from the top).
double RunLogOnly(TimedView* view, double* inLog) {
    view->Clear();
    DrainUntilIdle();
    view->spent = {};
    long dropped = 0;
    OutputLimits limits;
    if (const char* lines = getenv("BENCH_MAX_LINES")) {
        limits.maxLines = std::atol(lines);
    }
    OutputLog log(view, &dropped, limits);
    std::string batch;
    Clock::duration logTime{};
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < gLines; ++i) {
        batch += std::to_string(i);
        batch += '\n';
        if ((i + 1) % 1000 == 0 || i + 1 == gLines) {
            const Clock::time_point before = Clock::now();
            log.Append(wxString::FromAscii(batch.data(), batch.size()));
            logTime += Clock::now() - before;
            batch.clear();
            wxTheApp->Yield();
        }
    }
    DrainUntilIdle();
    *inLog = Ms(logTime);
    return Ms(Clock::now() - start);
}

struct FullRun {
    double total = 0;      // Go until the last line is shown and the queue is drained
    double maxGap = 0;     // longest time between two idle events
    double maxGapEnd = 0;  // when it ended, from Go
    double gap99 = 0;      // the 99th percentile of those gaps
    double peakMb = 0;     // the process's peak memory during the run
    double appendMs = 0;   // in the view's appends
    double stopToReturn = -1;
    double toReturn = 0;  // Go until OnEffect returned
    long lines = 0;
    wxString lastLine;
};

FullRun RunFull(SonavelProject* project, TimedView* view, double stopAfterMs,
                const std::string& script = Script()) {
    view->Clear();
    DrainUntilIdle();
    ResetPeak();
    view->spent = {};
    FullRun run;
    std::vector<double> gapList;
    NyquistEffect effect("Kettova");
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    effect.SetCommand(script);
    effect.RedirectOutput();

    Clock::time_point lastIdle;
    bool measuring = true;
    const Clock::time_point start = Clock::now();
    const auto onIdle = [&](wxIdleEvent& event) {
        event.Skip();
        const Clock::time_point now = Clock::now();
        if (measuring) {
            if (Ms(now - lastIdle) > run.maxGap) {
                run.maxGap = Ms(now - lastIdle);
                run.maxGapEnd = Ms(now - start);
            }
            gapList.push_back(Ms(now - lastIdle));
        }
        lastIdle = now;
    };
    // Events such as a user's: each one is followed by an idle event once the loop is free.
    wxTimer user;
    Clock::time_point stopTime;
    bool stopped = false;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (stopAfterMs >= 0 && !stopped && Ms(Clock::now() - start) >= stopAfterMs) {
            stopped = true;
            stopTime = Clock::now();
            effect.Stop();
        }
    });
    lastIdle = start;
    wxTheApp->Bind(wxEVT_IDLE, onIdle);
    user.Start(10);
    {
        NyqRedirector redirector(view);
        project->OnEffect(id, 0);
    }
    const Clock::time_point returned = Clock::now();
    user.Stop();
    DrainUntilIdle();
    measuring = false;
    wxTheApp->Unbind(wxEVT_IDLE, onIdle);
    run.total = Ms(Clock::now() - start);
    run.toReturn = Ms(returned - start);
    run.peakMb = PeakMb();
    run.appendMs = Ms(view->spent);
    if (!gapList.empty()) {
        std::sort(gapList.begin(), gapList.end());
        run.gap99 = gapList[gapList.size() * 99 / 100];
    }
    if (stopped) {
        run.stopToReturn = Ms(returned - stopTime);
    }
    EffectManager::Get().UnregisterEffect(id);
    run.lines = view->GetNumberOfLines();
    run.lastLine = view->GetLineText(std::max(0L, run.lines - 2));
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    if (argc > 1) {
        rounds = std::max(1, std::atoi(argv[1]));
    }
    if (argc > 2) {
        gLines = std::max(1, std::atoi(argv[2]));
    }
    const int mode = argc > 3 ? std::atoi(argv[3]) : 1;
    const bool floors = mode == 1;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    char prefs[] = "/tmp/nyquist-bench-prefs-XXXXXX";
    close(mkstemp(prefs));
    InitPreferences(prefs);
    auto* project = new SonavelProject("Bench");
    SetActiveProject(project);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Output", wxDefaultPosition, wxSize(700, 500));
    auto* view = new TimedView(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    auto* plainFrame = new wxFrame(nullptr, wxID_ANY, "Plain", wxDefaultPosition, wxSize(700, 500));
    auto* plain = new wxTextCtrl(plainFrame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    SetOutputFont(view);
    SetOutputFont(plain);
    plainFrame->Show();
    frame->Show();
    DrainUntilIdle();

    if (mode == 2) {
        // The bounded view alone, against the toolkit's floor.
        for (int i = 0; i < rounds; ++i) {
            const double gb = RunRawGtk(1000);
            double inLog = 0;
            const double l = RunLogOnly(view, &inLog);
            std::printf(
                "view alone: %.0f ms (%.0f ms in the log's appends, %.0f ms inserting); "
                "GTK alone 1,000 lines an insert %.0f ms\n",
                l, inLog, Ms(view->spent), gb);
        }
        rounds = 0;
    }
    std::vector<double> bare, plainAppends, appends, full, ratio, appendRatio, gaps, gaps99, stops;
    std::vector<double> gtkLine, gtkBatch, peaks, viewShare, endlessGaps, endlessStops,
        endlessPeaks;
    for (int i = 0; i < rounds; ++i) {
        const double b = RunBare();
        bare.push_back(b);
        double gl = 0, p = 0, a = 0;
        if (floors) {
            gl = RunRawGtk(1);
            p = RunAppendsOnly(plain);
            a = RunAppendsOnly(view);
            gtkLine.push_back(gl / b);
            appends.push_back(a);
            plainAppends.push_back(p);
            appendRatio.push_back(a / b);
        }
        const double gb = RunRawGtk(1000);
        gtkBatch.push_back(gb / b);
        const FullRun f = RunFull(project, view, -1);
        if (f.lastLine != wxString::Format("%d", gLines - 1)) {
            std::fprintf(stderr, "the view's last line is \"%s\", %ld lines\n",
                         static_cast<const char*>(f.lastLine.utf8_str()), f.lines);
        }
        const FullRun s = RunFull(project, view, 500);
        const FullRun e = RunFull(project, view, 3000, "(loop (princ \"x\"))");
        full.push_back(f.total);
        ratio.push_back(f.total / b);
        gaps.push_back(f.maxGap);
        gaps99.push_back(f.gap99);
        peaks.push_back(f.peakMb);
        viewShare.push_back(f.appendMs / f.total);
        stops.push_back(s.stopToReturn);
        endlessGaps.push_back(e.maxGap);
        endlessStops.push_back(e.stopToReturn);
        endlessPeaks.push_back(e.peakMb);
        std::printf(
            "round %d: bare %.0f ms; full %.0f ms (%.2fx bare), of which %.0f ms in the view's "
            "appends; peak memory %.0f MB; idle gaps longest %.1f ms (ending %.0f ms after Go, "
            "OnEffect returned at %.0f ms), 99%% under %.1f ms; stop "
            "to return %.0f ms; GTK alone 1,000 lines an insert %.0f ms (%.2fx)",
            i + 1, b, f.total, f.total / b, f.appendMs, f.peakMb, f.maxGap, f.maxGapEnd, f.toReturn,
            f.gap99, s.stopToReturn, gb, gb / b);
        if (floors) {
            std::printf(
                ", a line an insert %.0f ms (%.2fx; full/that %.2f); appends only %.0f ms "
                "(%.2fx; plain control %.0f ms)",
                gl, gl / b, f.total / gl, a, a / b, p);
        }
        std::printf(
            "; endless line: longest idle gap %.1f ms, stop to return %.0f ms, peak "
            "memory %.0f MB\n",
            e.maxGap, e.stopToReturn, e.peakMb);
        std::fflush(stdout);
    }
    if (rounds > 0) {
        std::printf(
            "median of %d rounds, %d lines: bare %.0f ms, full %.0f ms, ratio %.2fx (the view's "
            "appends %.0f%% of it), peak memory %.0f MB, longest idle gap %.1f ms (99%% under "
            "%.1f ms), stop to return %.0f ms; GTK alone %.2fx 1,000 lines at a time",
            rounds, gLines, Median(bare), Median(full), Median(ratio), 100 * Median(viewShare),
            Median(peaks), Median(gaps), Median(gaps99), Median(stops), Median(gtkBatch));
        if (floors) {
            std::printf(", %.2fx a line at a time (full is %.2fx that floor); appends only %.2fx",
                        Median(gtkLine), Median(ratio) / Median(gtkLine), Median(appendRatio));
        }
        std::printf(
            "; endless line: longest idle gap %.1f ms, stop to return %.0f ms, peak %.0f MB\n",
            Median(endlessGaps), Median(endlessStops), Median(endlessPeaks));
    }

    frame->Destroy();
    plainFrame->Destroy();
    SetActiveProject(nullptr);
    project->Destroy();
    DrainUntilIdle();
    FinishPreferences();
    unlink(prefs);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
