// Replace All in a 4 MB script with 10,000 matches, in the workbench as a user starts it
// (the replace dialog over the script, the event the dialog sends), against the toolkit's own
// floor for the same change: the bare text control given the whole result with SetValue.
// The bare control has the script editor's style and size. All are timed until the event
// queue, idle handlers included, has drained; their rounds alternate in one process.
//
// The caret starts in the middle of the script, where Replace All leaves it and keeps it in view,
// for which GTK lays out the text above it again; CARET_AT_START=1 starts it at the top, where
// the bare SetValue leaves its caret, so that only the replacement itself is compared.
//
//   xvfb-run -a build-perf/bin/replace_bench [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "files/FindText.h"
#include "host/Prefs.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"
#include "tests/support/KettovaProbe.h"

namespace {

constexpr size_t kMatches = 10000;
constexpr long kStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;

// Realistic code of 4 MB in which exactly kMatches names, spread over the whole text, are
// "lowcut": every so many of the generator's "cutoff" become one.
wxString ScriptWithMatches() {
    wxString code = MakeNyquistCode(4u * 1024 * 1024);
    FindRequest cutoff;
    cutoff.what = "cutoff";
    cutoff.matchCase = true;
    cutoff.wholeWord = true;
    const std::vector<long> found = FindAllInText(code, cutoff);
    if (found.size() < kMatches) {
        std::fprintf(stderr, "only %zu names to rename\n", found.size());
        std::exit(2);
    }
    for (size_t i = 0; i < kMatches; ++i) {
        code.replace(size_t(found[i * found.size() / kMatches]), 6, "lowcut");
    }
    return code;
}

double Since(BenchClock::time_point start) {
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    const wxString folder = wxFileName::CreateTempFileName("kettova-replace-bench");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    wxSetEnv("XDG_STATE_HOME", folder + "/state");
    InitPreferences(folder + "/prefs.cfg");

    const wxString code = ScriptWithMatches();
    FindRequest request;
    request.what = "lowcut";
    request.matchCase = true;
    request.wholeWord = true;
    wxString result = code;
    result.Replace("lowcut", "highcut");
    if (FindAllInText(code, request).size() != kMatches) {
        std::fprintf(stderr, "not %zu matches\n", kMatches);
        return 2;
    }

    auto* window = new Kettova();
    window->Show();
    KettovaProbe probe(window);
    NyqTextCtrl* editor = probe.ScriptEditor();
    editor->SetValue(code);
    editor->SetFocus();
    WaitFor([&] { return editor->HasFocus(); }, 5000);
    probe.Command(wxID_REPLACE);
    if (!probe.FindDialog() || probe.FindTarget() != editor) {
        std::fprintf(stderr, "the replace dialog did not open over the script\n");
        return 2;
    }
    Drain();

    // The bare control as the script editor is: its style, wrapping and size (GTK lays the
    // text out again after each change, and the cost of that grows with the lines shown).
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wxTextCtrl");
    auto* bare = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                editor->GetWindowStyleFlag() & (kStyle | wxTE_DONTWRAP));
    frame->SetClientSize(editor->GetSize());
    frame->Show();
    Drain();
    if (bare->GetSize() != editor->GetSize()) {
        std::fprintf(stderr, "the bare control is not the script editor's size\n");
        return 2;
    }

    std::vector<double> ours, floor, editorFloor;
    bool right = true;
    for (int round = 0; round < rounds; ++round) {
        editor->SetValue(code);
        editor->SetInsertionPoint(std::getenv("CARET_AT_START") ? 0
                                                                : editor->GetLastPosition() / 2);
        Drain();
        wxFindDialogEvent event(wxEVT_FIND_REPLACE_ALL, probe.FindDialog()->GetId());
        event.SetEventObject(probe.FindDialog());
        event.SetFindString("lowcut");
        event.SetReplaceString("highcut");
        event.SetFlags(wxFR_DOWN | wxFR_MATCHCASE | wxFR_WHOLEWORD);
        BenchClock::time_point start = BenchClock::now();
        window->ProcessWindowEvent(event);
        Drain();
        ours.push_back(Since(start));
        right = right && editor->GetValue() == result;

        bare->SetValue(code);
        Drain();
        start = BenchClock::now();
        bare->SetValue(result);
        Drain();
        floor.push_back(Since(start));

        // The script editor's own cost of the same change, for what Replace All adds to it.
        editor->SetValue(code);
        Drain();
        start = BenchClock::now();
        editor->SetValue(result);
        Drain();
        editorFloor.push_back(Since(start));
    }
    if (!right) {
        std::fprintf(stderr, "Replace All did not give the expected text\n");
        return 1;
    }
    std::printf(
        "Replace All of %zu whole-word matches in a %zu-character script, median of %d "
        "rounds\n\n",
        kMatches, size_t(code.length()), rounds);
    std::printf("| | ms | / bare SetValue |\n|---|---:|---:|\n");
    std::printf("| bare text control: SetValue(result) | %.1f | 1.00 |\n", Median(floor));
    std::printf("| script editor in the workbench: SetValue(result) | %.1f | %.2f |\n",
                Median(editorFloor), Median(editorFloor) / Median(floor));
    std::printf("| workbench: Replace All (the dialog's event) | %.1f | %.2f |\n", Median(ours),
                Median(ours) / Median(floor));
    window->Destroy();
    frame->Destroy();
    Drain();
    return 0;
}
