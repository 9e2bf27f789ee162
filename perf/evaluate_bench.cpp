// What trying one piece costs, in the workbench through the real interpreter, in one run:
//   evaluate  Ctrl+Enter at the end of a script of 300 defuns and 300 prints, whose last form
//             is (+ 1 2): from the key until the value line "=> 3" is in the output view;
//   go        F5 on a script holding only (+ 1 2): from the key until the run has returned and
//             the project's status bar shows the value.
// Both keys go through the display server (XTest); rounds alternate. The ratio of each round's
// two times, median of the rounds, with the median times beside it.
//
//   xvfb-run -a build-perf/bin/evaluate_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "perf/BenchSupport.h"
#include "tests/support/KettovaProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string LongScript() {
    std::string s;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        s += "(defun f" + n + " (x) (+ x " + n + "))\n";
        s += "(print (f" + n + " 1))\n";
    }
    s += "(+ 1 2)";
    return s;
}

// Presses `key` (with `modifiers`) in the script editor and waits until `done`.
double Press(Kettova* window, int key, int modifiers, const std::function<bool()>& done) {
    KettovaProbe probe(window);
    probe.ScriptEditor()->SetFocus();
    WaitFor([&] { return probe.ScriptEditor()->HasFocus(); }, 5000);
    Drain();
    const Clock::time_point start = Clock::now();
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    if (!WaitFor(done, 30000)) {
        std::fprintf(stderr, "the key had no effect: %s\n",
                     (const char*)probe.OutputView()->GetValue().utf8_str());
        std::exit(1);
    }
    return Ms(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const wxString folder = wxFileName::CreateTempFileName("kettova-evaluate-bench");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    wxSetEnv("XDG_STATE_HOME", folder + "/state");
    InitPreferences(folder + "/prefs.cfg");

    auto* project = new SonavelProject("Project");
    SetActiveProject(project);
    project->Show();
    auto* window = new Kettova();
    window->Show();
    KettovaProbe probe(window);
    Drain();

    const wxString longScript = wxString::FromUTF8(LongScript());
    std::vector<double> evaluate, go, ratios;
    for (int round = 0; round <= rounds; ++round) {
        probe.OutputView()->ChangeValue("");
        probe.ScriptEditor()->SetValue(longScript);
        probe.ScriptEditor()->SetInsertionPointEnd();
        const double e = Press(window, WXK_RETURN, wxMOD_CONTROL, [&] {
            return !probe.IsRunning() && probe.OutputView()->GetValue().EndsWith("=> 3\n");
        });
        if (probe.OutputView()->GetValue() != "=> 3\n") {
            std::fprintf(stderr, "the evaluation showed more than its value: %s\n",
                         (const char*)probe.OutputView()->GetValue().utf8_str());
            return 1;
        }

        probe.OutputView()->ChangeValue("");
        probe.ScriptEditor()->SetValue("(+ 1 2)");
        project->SetStatusText("");
        const double g = Press(window, WXK_F5, wxMOD_NONE, [&] {
            return !probe.IsRunning() && probe.RunEffect() == nullptr &&
                   project->GetStatusBar()->GetStatusText().EndsWith(": 3");
        });
        // The first round warms the caches.
        if (round > 0) {
            evaluate.push_back(e);
            go.push_back(g);
            ratios.push_back(e / g);
        }
    }
    std::printf("medians of %d rounds\n\n", rounds);
    std::printf(
        "| from the key until the value shows | ms |\n|---|---:|\n"
        "| Go (F5), a script of (+ 1 2) only | %.1f |\n"
        "| Evaluate (Ctrl+Enter), (+ 1 2) after 300 defuns and 300 prints | %.1f |\n"
        "| ratio, median of the rounds' | %.3f |\n",
        Median(go), Median(evaluate), Median(ratios));

    window->Destroy();
    SetActiveProject(nullptr);
    project->Destroy();
    Drain();
    FinishPreferences();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
