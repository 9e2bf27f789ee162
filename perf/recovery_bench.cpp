// What keeping a recovery copy costs while typing in a 4 MB script, against the cost of one
// edit of the script itself, in the same window and the same run:
//   - each change of the text restarts the copy's timer;
//   - every few seconds the copy takes the text on the user-interface thread (beside it, the
//     toolkit's GetValue as a baseline), and writes it in a thread of its own.
//
//   xvfb-run -a build-perf/bin/recovery_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "host/Prefs.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"
#include "tests/support/KettovaProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

double MedianUs(const std::function<void()>& work, int reps) {
    return 1000 * MedianMs(work, reps);
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    const wxString folder = wxFileName::CreateTempFileName("kettova-recovery-bench");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    wxSetEnv("XDG_STATE_HOME", folder + "/state");
    InitPreferences(folder + "/prefs.cfg");
    {
        auto* window = new Kettova();
        window->Show();
        KettovaProbe probe(window);
        NyqTextCtrl* editor = probe.ScriptEditor();
        editor->SetValue(MakeNyquistCode(4u * 1024 * 1024));
        editor->SetInsertionPoint(editor->GetLastPosition() / 2);
        Drain();

        const double edit = MedianUs(
            [&] {
                editor->WriteText("x");
                Drain();
            },
            200);
        const double touch = MedianUs([&] { probe.TouchRecovery(); }, 2000);
        const double value = MedianUs([&] { editor->GetValue(); }, 15);
        const double take = MedianUs([&] { probe.WriteRecoveryCopyNow(); }, 15);

        const double write = MedianUs(
            [&] {
                probe.WriteRecoveryCopyNow();
                probe.FlushRecoveryCopy();
            },
            15);
        std::printf("4 MB script, median microseconds\n");
        std::printf("one edit of the script (insert, text event, paren scan): %.0f\n", edit);
        std::printf("restarting the copy's timer (each change): %.1f  = %.4f of an edit\n", touch,
                    touch / edit);
        std::printf(
            "taking the text for a copy (every few seconds, UI thread): %.0f  = %.1f "
            "edits, %.2f of GetValue (%.0f)\n",
            take, take / edit, take / value, value);
        std::printf("the whole copy, written and flushed to disk (writer thread): %.0f\n", write);
        window->Destroy();
        Drain();
    }
    FinishPreferences();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
