// Per-keystroke cost of the script editor against the bare GTK text control, side by side in
// one run, on realistic Nyquist code of 10 KB to 4 MB; and of the editor with the signature
// hint on, wired as the workbench wires it (the workbench's status bar and help state: after
// every key the hint at the caret, in a call the installed manual knows, and the caret's line
// and column). Each key goes through the display server (XTest) and is timed until its release
// has been handled and the event queue, idle handlers included, has drained: all the work a
// user waits for.
//
//   xvfb-run -a build-editor-perf/bin/editor_bench [reps]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

#include "bench/Settings.h"
#include "bench/WorkbenchStatusBar.h"
#include "editor/NyqTextCtrl.h"
#include "help/CallHint.h"
#include "help/HelpState.h"
#include "help/NyquistReference.h"
#include "help/ReferenceLoad.h"
#include "help/ScriptDefinitions.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;

// The places the keys go, the same for every kind of control: typing from the first place after
// the middle where the caret is in a call the installed manual knows; Right arrow onto the
// first two ')' of code after the middle and 500 characters on.
struct Places {
    long typing = 0;
    long closes[2] = {0, 0};
};

Places PlacesIn(const wxString& code) {
    static const NyquistReference reference = NyquistReference::Read(
        settings::ManualFolder.defaultValue, settings::WordListFile.defaultValue);
    GapText text;
    text.Assign(std::wstring_view(code.wc_str(), code.length()));
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    index.Refresh(text);
    const ScriptDefinitions none;
    Places places;
    const long middle = long(code.length() / 2);
    places.typing = middle;
    while (places.typing < long(code.length()) &&
           !FindHint(text, index, places.typing, none, &reference)) {
        ++places.typing;
    }
    int found = 0;
    for (const ParenMap::Entry e : closeToOpen) {
        if (found < 2 && e.key >= middle + 500 * found) {
            places.closes[found++] = e.key;
        }
    }
    return places;
}

// The bare toolkit control, the script editor alone, or the editor with the hint on.
enum class Kind { Bare, Editor, Hint };

// A frame holding one control, wired as the workbench wires the script editor.
struct Bench {
    wxFrame* frame;
    wxTextCtrl* text;
    int keyUps = 0;
    Clock::time_point keyDown;
    std::unique_ptr<HelpState> help;
    WorkbenchStatusBar* bar = nullptr;

    Bench(Kind kind, const wxString& code) {
        const bool ours = kind != Kind::Bare;
        frame = new wxFrame(nullptr, wxID_ANY, ours ? "NyqTextCtrl" : "wxTextCtrl",
                            wxDefaultPosition, wxSize(900, 700));
        if (ours) {
            auto* editor = new NyqTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, kStyle);
            editor->Bind(wxEVT_TEXT, [this, editor](wxCommandEvent&) {
                editor->MarkDirty();
                if (help) {
                    help->NoteTextChanged(editor);
                }
            });
            text = editor;
            if (kind == Kind::Hint) {
                // What the workbench does: its status bar, and at every idle turn the caret's
                // line and column and the hint there.
                bar = new WorkbenchStatusBar(frame);
                frame->SetStatusBar(bar);
                help = std::make_unique<HelpState>(frame);
                help->load = ReferenceLoad::For(settings::ManualFolder.defaultValue,
                                                settings::WordListFile.defaultValue);
                long shown = -1;
                editor->Bind(wxEVT_UPDATE_UI, [this, editor, shown](wxUpdateUIEvent& e) mutable {
                    e.Skip();
                    const long caret = editor->GetInsertionPoint();
                    if (caret != shown) {
                        bar->ShowCaret(*editor, caret);
                        shown = caret;
                    }
                    help->ShowHint(editor, bar);
                });
            }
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
        help.reset();
        frame->Destroy();
        Drain();
    }

    // With the caret placed: with the hint on, waits until the installed reference (read at
    // the first need, the caret in a call) is there, and with `shown` until the hint shows,
    // so that every timed key works one out.
    void HintReady(bool shown) {
        Drain();
        if (!help) {
            return;
        }
        if (!WaitFor([&] { return help->load->IfReady() != nullptr; }) ||
            !WaitFor(
                [&] {
                    help->hintStale = true;
                    Drain();
                    return help->reference != nullptr && (!shown || !bar->Hint().empty());
                },
                3000)) {
            std::fprintf(stderr, "no hint at the caret\n");
            std::exit(1);
        }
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
std::vector<double> Typing(Kind kind, const wxString& code, int reps, long at = -1) {
    Bench b(kind, code);
    b.text->SetInsertionPoint(at >= 0 ? at : PlacesIn(code).typing);
    b.HintReady(at < 0);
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
std::vector<double> ArrowOntoClose(Kind kind, const wxString& code, int reps) {
    Bench b(kind, code);
    const Places places = PlacesIn(code);
    const long* closes = places.closes;
    b.text->SetInsertionPoint(closes[0]);
    b.HintReady(false);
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
void QuoteAndBack(Kind kind, const wxString& code, int reps, std::vector<double>& quote,
                  std::vector<double>& back) {
    Bench b(kind, code);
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
    // "one-size": the main table's row for one size (the size after "x": editor_bench 15
    // one-size x 4000000).
    // "type", "arrow" or "quote": only the editor at 4 MB (the bare control with "bare" after
    // it, the editor with the hint on with "hint"; another size in characters after that), for
    // a profiler. Under callgrind only the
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

    if (only == "one-size") {
        // The main table's row for one size alone (given in characters after "x"), for a
        // closer look: more rounds, the three kinds alternating.
        const wxString code = MakeNyquistCode(onlySize);
        std::vector<double> type[3], arrow[3];
        for (int round = 0; round < 4; ++round) {
            for (const Kind kind : {Kind::Bare, Kind::Editor, Kind::Hint}) {
                for (double v : Typing(kind, code, reps)) type[int(kind)].push_back(v);
                for (double v : ArrowOntoClose(kind, code, reps)) arrow[int(kind)].push_back(v);
            }
        }
        std::printf(
            "%zu characters, ms | bare | editor | hint on | hint on / bare | hint on / "
            "editor\n",
            onlySize);
        for (const auto& [what, t] : {std::pair<const char*, std::vector<double>*>{"type", type},
                                      {"Right onto ')'", arrow}}) {
            std::printf("%s | %.2f | %.2f | %.2f | %.2f | %.2f\n", what, Median(t[0]), Median(t[1]),
                        Median(t[2]), Median(t[2]) / Median(t[0]), Median(t[2]) / Median(t[1]));
        }
        return 0;
    }
    if (!only.empty()) {
        // "bare", "editor" (the default) or "hint".
        const Kind kind = bare                                         ? Kind::Bare
                          : argc > 3 && std::string(argv[3]) == "hint" ? Kind::Hint
                                                                       : Kind::Editor;
        wxString code = MakeNyquistCode(onlySize);
        std::vector<double> t, back;
        if (only == "type") {
            t = Typing(kind, code, reps);
        } else if (only == "line") {
            code.Replace("\n", " ");
            t = Typing(kind, code, reps, 0);
        } else if (only == "quote") {
            QuoteAndBack(kind, code, reps, t, back);
        } else {
            t = ArrowOntoClose(kind, code, reps);
        }
        std::printf("%s: median %.2f ms\n", only.c_str(), Median(t));
        return 0;
    }
    std::printf("median ms per keystroke, all work done (%d keys each)\n\n", reps);
    std::printf(
        "| size | bare: type | editor: type | ratio | editor, hint on: type | ratio | "
        "bare: Right onto ')' | editor: Right onto ')' | ratio | editor, hint on: Right onto ')' "
        "| ratio | scan alone | scan / bare type |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    wxString biggest;
    for (const auto& size : sizes) {
        const wxString code = MakeNyquistCode(size.chars);
        // The kinds alternate, twice, so that drift of a shared machine hits all.
        std::vector<double> type[3], arrow[3];
        for (int round = 0; round < 2; ++round) {
            for (const Kind kind : {Kind::Bare, Kind::Editor, Kind::Hint}) {
                for (double v : Typing(kind, code, reps)) type[int(kind)].push_back(v);
                for (double v : ArrowOntoClose(kind, code, reps)) arrow[int(kind)].push_back(v);
            }
        }
        const double bt = Median(type[0]), ot = Median(type[1]), wt = Median(type[2]);
        const double ba = Median(arrow[0]), oa = Median(arrow[1]), wa = Median(arrow[2]);
        const double scan = ScanAlone(code, reps);
        std::printf(
            "| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | "
            "%.2f |\n",
            size.label, bt, ot, ot / bt, wt, wt / bt, ba, oa, oa / ba, wa, wa / ba, scan,
            scan / bt);
        std::fflush(stdout);
        biggest = code;
    }

    // The edits that reach far, and the bare control's own slow case.
    std::vector<double> bareQuote, ourQuote, bareBack, ourBack;
    for (int round = 0; round < 2; ++round) {
        QuoteAndBack(Kind::Bare, biggest, reps, bareQuote, bareBack);
        QuoteAndBack(Kind::Editor, biggest, reps, ourQuote, ourBack);
    }
    wxString line = MakeNyquistCode(1'000'000);
    line.Replace("\n", " ");
    // The bare control takes seconds per key here: fewer keys.
    const int lineReps = std::max(3, reps / 3);
    std::vector<double> bareLine, ourLine;
    for (int round = 0; round < 2; ++round) {
        for (double v : Typing(Kind::Bare, line, lineReps, 0)) bareLine.push_back(v);
        for (double v : Typing(Kind::Editor, line, lineReps, 0)) ourLine.push_back(v);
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
