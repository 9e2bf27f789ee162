// A script that prints 100,000 short lines, run three ways in one process:
//   bare     `ny` reading the script on its standard input, its output drained from a pipe;
//   full     Go as the workbench does it: the host's Nyquist effect applied by a project,
//            std::cout carried by the redirector into a read-only output view, timed until
//            the last line is in the view and the event queue is drained;
//   stop     the same run, stopped after a while: time from Stop to the return of OnEffect;
//   gtk      the toolkit's floor: the lines inserted straight into a GTK text view with no wx,
//            one insert per line and 1,000 lines per insert, timed the same way.
// During the full run a 10 ms timer stands in for a user's events, and the longest gap
// between two idle events is recorded. Run under xvfb-run; the figures that matter are the
// ratios against the bare interpreter, measured alternately in the same process.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "Effects.h"
#include "NyqRedirector.h"
#include "NyqTextCtrl.h"
#include "NyquistEffect.h"
#include "Prefs.h"
#include "Project.h"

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
void Drain() {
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
    Drain();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < gLines; ++i) {
        view->AppendText(wxString::Format("%d\n", i));
        if (i % 1000 == 999) {
            wxTheApp->Yield();
        }
    }
    Drain();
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
    Drain();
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
    Drain();
    const double elapsed = Ms(Clock::now() - start);
    gtk_widget_destroy(window);
    Drain();
    return elapsed;
}

struct FullRun {
    double total = 0;   // Go until the last line is shown and the queue is drained
    double maxGap = 0;  // longest time between two idle events
    double stopToReturn = -1;
    double toReturn = 0;  // Go until OnEffect returned
    long lines = 0;
    wxString lastLine;
};

FullRun RunFull(SonavelProject* project, NyqTextCtrl* view, double stopAfterMs) {
    view->Clear();
    Drain();
    FullRun run;
    NyquistEffect effect("Kettova");
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    effect.SetCommand(Script());
    effect.RedirectOutput();

    Clock::time_point lastIdle;
    bool measuring = true;
    const auto onIdle = [&](wxIdleEvent& event) {
        event.Skip();
        const Clock::time_point now = Clock::now();
        if (measuring) {
            run.maxGap = std::max(run.maxGap, Ms(now - lastIdle));
        }
        lastIdle = now;
    };
    // Events such as a user's: each one is followed by an idle event once the loop is free.
    wxTimer user;
    Clock::time_point stopTime;
    bool stopped = false;
    const Clock::time_point start = Clock::now();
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
    Drain();
    measuring = false;
    wxTheApp->Unbind(wxEVT_IDLE, onIdle);
    run.total = Ms(Clock::now() - start);
    run.toReturn = Ms(returned - start);
    if (stopped) {
        run.stopToReturn = Ms(returned - stopTime);
    }
    EffectManager::Get().UnregisterEffect(id);
    run.lines = view->GetNumberOfLines();
    run.lastLine = view->GetLineText(std::max(0L, run.lines - 2));
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    if (argc > 1) {
        rounds = std::max(1, std::atoi(argv[1]));
    }
    if (argc > 2) {
        gLines = std::max(1, std::atoi(argv[2]));
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    char prefs[] = "/tmp/nyquist-bench-prefs-XXXXXX";
    close(mkstemp(prefs));
    InitPreferences(prefs);
    auto* project = new SonavelProject("Bench");
    SetActiveProject(project);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Output", wxDefaultPosition, wxSize(700, 500));
    auto* view = new NyqTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    auto* plainFrame = new wxFrame(nullptr, wxID_ANY, "Plain", wxDefaultPosition, wxSize(700, 500));
    auto* plain = new wxTextCtrl(plainFrame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    SetOutputFont(view);
    SetOutputFont(plain);
    plainFrame->Show();
    frame->Show();
    Drain();

    std::vector<double> bare, plainAppends, appends, full, ratio, appendRatio, gaps, stops;
    std::vector<double> gtkLine, gtkBatch;
    for (int i = 0; i < rounds; ++i) {
        const double b = RunBare();
        const double gl = RunRawGtk(1);
        const double gb = RunRawGtk(1000);
        gtkLine.push_back(gl / b);
        gtkBatch.push_back(gb / b);
        const double p = RunAppendsOnly(plain);
        const double a = RunAppendsOnly(view);
        const FullRun f = RunFull(project, view, -1);
        if (f.lastLine != wxString::Format("%d", gLines - 1)) {
            std::fprintf(stderr, "the view's last line is \"%s\", %ld lines\n",
                         static_cast<const char*>(f.lastLine.utf8_str()), f.lines);
        }
        const FullRun s = RunFull(project, view, 500);
        bare.push_back(b);
        appends.push_back(a);
        plainAppends.push_back(p);
        full.push_back(f.total);
        ratio.push_back(f.total / b);
        appendRatio.push_back(a / b);
        gaps.push_back(f.maxGap);
        stops.push_back(s.stopToReturn);
        std::printf(
            "round %d: bare %.0f ms, appends only %.0f ms (%.2fx; plain control %.0f ms), full "
            "%.0f ms (%.2fx; OnEffect returned after %.0f ms), "
            "longest idle gap %.1f ms, stop to return %.0f ms; GTK alone %.0f ms a line at a time "
            "(%.2fx), %.0f ms 1,000 lines at a time (%.2fx)\n",
            i + 1, b, a, a / b, p, f.total, f.total / b, f.toReturn, f.maxGap, s.stopToReturn, gl,
            gl / b, gb, gb / b);
        std::fflush(stdout);
    }
    std::printf(
        "median of %d rounds, %d lines: bare %.0f ms, appends only %.0f ms (%.2fx; plain "
        "control %.0f ms), full %.0f ms, ratio %.2fx, "
        "longest idle gap %.1f ms, stop to return %.0f ms; GTK alone %.2fx a line at a time, "
        "%.2fx 1,000 lines at a time\n",
        rounds, gLines, Median(bare), Median(appends), Median(appendRatio), Median(plainAppends),
        Median(full), Median(ratio), Median(gaps), Median(stops), Median(gtkLine),
        Median(gtkBatch));

    frame->Destroy();
    plainFrame->Destroy();
    SetActiveProject(nullptr);
    project->Destroy();
    Drain();
    FinishPreferences();
    unlink(prefs);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
