// Per-keystroke cost of the script editor against the bare GTK text control, side by side in
// one run, on realistic Nyquist code of 10 KB to 4 MB. Each key goes through the display
// server (XTest) and is timed until its release has been handled and the event queue, idle
// handlers included, has drained: all the work a user waits for.
//
//   xvfb-run -a build-editor-perf/bin/editor_bench [reps]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "editor/NyqTextCtrl.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        wxYield();
    }
    return true;
}

// A frame holding one control, wired as the workbench wires the script editor.
struct Bench {
    wxFrame* frame;
    wxTextCtrl* text;
    int keyUps = 0;
    Clock::time_point keyDown;

    Bench(bool ours, const wxString& code) {
        frame = new wxFrame(nullptr, wxID_ANY, ours ? "NyqTextCtrl" : "wxTextCtrl",
                            wxDefaultPosition, wxSize(900, 700));
        if (ours) {
            auto* editor = new NyqTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, kStyle);
            editor->Bind(wxEVT_TEXT, [editor](wxCommandEvent&) { editor->MarkDirty(); });
            text = editor;
        } else {
            text = new wxTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  kStyle);
        }
        // The clock starts when the toolkit hands the key to the control: the trip through the
        // display server is the same for both and not the control's doing.
        text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            keyDown = Clock::now();
            e.Skip();
        });
        text->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
            ++keyUps;
            e.Skip();
        });
        frame->Show();
        text->SetValue(code);
        text->SetFocus();
        WaitFor([this] { return text->HasFocus(); }, 5000);
        Drain();
    }
    ~Bench() {
        frame->Destroy();
        Drain();
    }

    // One key, timed until everything it caused is done.
    double Press(int key) {
        const int before = keyUps;
        wxUIActionSimulator sim;
        sim.Char(key);
        if (!WaitFor([&] { return keyUps > before; })) {
            std::fprintf(stderr, "key lost\n");
            std::exit(1);
        }
        Drain();
        return std::chrono::duration<double, std::milli>(Clock::now() - keyDown).count();
    }
};

// Typing in the middle of the text (or at `at`).
std::vector<double> Typing(bool ours, const wxString& code, int reps, long at = -1) {
    Bench b(ours, code);
    b.text->SetInsertionPoint(at >= 0 ? at : long(code.length() / 2));
    Drain();
    b.Press('x');  // warm-up
    std::vector<double> t;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < reps; ++i) {
        t.push_back(b.Press('a' + i % 26));
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return t;
}

// Right arrow from just before a ')' to just after it, in the middle of the text: two ')' of
// different pairs in turn, so that every key shows a pair other than the one already red.
std::vector<double> ArrowOntoClose(bool ours, const wxString& code, int reps) {
    Bench b(ours, code);
    const long closes[2] = {long(code.find(')', code.length() / 2)),
                            long(code.find(')', code.length() / 2 + 500))};
    std::vector<double> t;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i <= reps; ++i) {
        const long close = closes[i % 2];
        b.text->SetInsertionPoint(close);
        Drain();
        const double ms = b.Press(WXK_RIGHT);
        if (b.text->GetInsertionPoint() != close + 1) {
            std::fprintf(stderr, "caret did not move\n");
            std::exit(1);
        }
        if (i > 0) {
            t.push_back(ms);
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return t;
}

// A '"' typed at the start of a line of code in the middle: the rest of the text turns into a
// string (and what was string into code); Backspace turns it back. Both keys timed.
void QuoteAndBack(bool ours, const wxString& code, int reps, std::vector<double>& quote,
                  std::vector<double>& back) {
    Bench b(ours, code);
    const long at = long(code.find("\n(", code.length() / 2)) + 1;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i <= reps; ++i) {
        b.text->SetInsertionPoint(at);
        Drain();
        const double q = b.Press('"');
        const double k = b.Press(WXK_BACK);
        if (b.text->GetLastPosition() != long(code.length())) {
            std::fprintf(stderr, "the quote was not taken back\n");
            std::exit(1);
        }
        if (i > 0) {
            quote.push_back(q);
            back.push_back(k);
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
}

// One whole pass of the paren scan over the text as the editor keeps it, with nothing else:
// what every text change costs the editor on top of the bare control.
double ScanAlone(const wxString& code, int reps) {
    std::string bytes(code.length(), '\0');
    std::transform(code.wc_str(), code.wc_str() + code.length(), bytes.begin(), ScanByte);
    ParenMap openToClose, closeToOpen;
    ParenScanner scanner;
    std::vector<double> t;
    for (int i = 0; i <= reps; ++i) {
        const Clock::time_point start = Clock::now();
        scanner.Begin(openToClose, closeToOpen);
        scanner.Feed(bytes.data(), bytes.size());
        scanner.End();
        if (i > 0) {
            t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    return Median(t);
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 15;
    // "type", "arrow" or "quote": only the editor at 4 MB (the bare control with "bare" after
    // it; another size in characters after that), for a profiler. Under callgrind only the
    // timed keys are instrumented:
    //   valgrind --tool=callgrind --instr-atstart=no --toggle-collect=g_main_context_dispatch
    //       build-perf/bin/editor_bench 10 type bare
    const std::string only = argc > 2 ? argv[2] : "";
    const bool bare = argc > 3 && std::string(argv[3]) == "bare";
    const size_t onlySize = argc > 4 ? size_t(std::atol(argv[4])) : 4'000'000;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const struct {
        const char* label;
        size_t chars;
    } sizes[] = {{"10 KB", 10'000}, {"100 KB", 100'000}, {"860 KB", 860'000}, {"4 MB", 4'000'000}};

    if (!only.empty()) {
        wxString code = MakeNyquistCode(onlySize);
        std::vector<double> t, back;
        if (only == "type") {
            t = Typing(!bare, code, reps);
        } else if (only == "line") {
            code.Replace("\n", " ");
            t = Typing(!bare, code, reps, 0);
        } else if (only == "quote") {
            QuoteAndBack(!bare, code, reps, t, back);
        } else {
            t = ArrowOntoClose(!bare, code, reps);
        }
        std::printf("%s: median %.2f ms\n", only.c_str(), Median(t));
        return 0;
    }
    std::printf("median ms per keystroke, all work done (%d keys each)\n\n", reps);
    std::printf(
        "| size | bare: type | editor: type | ratio | bare: Right onto ')' | "
        "editor: Right onto ')' | ratio | scan alone | scan / bare type |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    wxString biggest;
    for (const auto& size : sizes) {
        const wxString code = MakeNyquistCode(size.chars);
        // Bare and editor alternate, twice, so that drift of a shared machine hits both.
        std::vector<double> bareType, ourType, bareArrow, ourArrow;
        for (int round = 0; round < 2; ++round) {
            for (double v : Typing(false, code, reps)) bareType.push_back(v);
            for (double v : Typing(true, code, reps)) ourType.push_back(v);
            for (double v : ArrowOntoClose(false, code, reps)) bareArrow.push_back(v);
            for (double v : ArrowOntoClose(true, code, reps)) ourArrow.push_back(v);
        }
        const double bt = Median(bareType), ot = Median(ourType);
        const double ba = Median(bareArrow), oa = Median(ourArrow);
        const double scan = ScanAlone(code, reps);
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | %.2f |\n", size.label,
                    bt, ot, ot / bt, ba, oa, oa / ba, scan, scan / bt);
        std::fflush(stdout);
        biggest = code;
    }

    // The edits that reach far, and the bare control's own slow case.
    std::vector<double> bareQuote, ourQuote, bareBack, ourBack;
    for (int round = 0; round < 2; ++round) {
        QuoteAndBack(false, biggest, reps, bareQuote, bareBack);
        QuoteAndBack(true, biggest, reps, ourQuote, ourBack);
    }
    wxString line = MakeNyquistCode(1'000'000);
    line.Replace("\n", " ");
    // The bare control takes seconds per key here: fewer keys.
    const int lineReps = std::max(3, reps / 3);
    std::vector<double> bareLine, ourLine;
    for (int round = 0; round < 2; ++round) {
        for (double v : Typing(false, line, lineReps, 0)) bareLine.push_back(v);
        for (double v : Typing(true, line, lineReps, 0)) ourLine.push_back(v);
    }
    std::printf("\n| far-reaching keys | bare | editor | ratio |\n|---|---:|---:|---:|\n");
    std::printf("| 4 MB: '\"' turning the rest into a string | %.2f | %.2f | %.2f |\n",
                Median(bareQuote), Median(ourQuote), Median(ourQuote) / Median(bareQuote));
    std::printf("| 4 MB: Backspace turning it back | %.2f | %.2f | %.2f |\n", Median(bareBack),
                Median(ourBack), Median(ourBack) / Median(bareBack));
    std::printf("| 1 MB single line: typing at its start | %.2f | %.2f | %.2f |\n",
                Median(bareLine), Median(ourLine), Median(ourLine) / Median(bareLine));
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
