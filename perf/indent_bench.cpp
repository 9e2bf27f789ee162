// What indentation costs, side by side in one run on realistic Nyquist code:
// - Enter in the script editor with auto indent and the signature hint on, wired as the
//   workbench wires it, against a bare Enter in the bare GTK text control (median of rounds;
//   each Enter goes through the display server and is timed until the event queue, idle
//   handlers included, has drained; each round's Enter is taken back untimed);
// - Reindent All of the script with every line's indentation stripped, until the view is done
//   with it, against replacing the whole text of the bare control with the same text
//   (SetValue), and the indentation worked out alone (no control);
// from 10 KB to 4 MB.
//
//   xvfb-run -a build-perf/bin/indent_bench [rounds]
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "bench/Settings.h"
#include "bench/WorkbenchStatusBar.h"
#include "editor/LispIndent.h"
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

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Where Enter goes: the first place after the middle where the caret is in a call the
// installed manual knows (as editor_bench types), so that the hint has work after each key.
long EnterPlace(const wxString& code) {
    static const NyquistReference reference = NyquistReference::Read(
        settings::ManualFolder.defaultValue, settings::WordListFile.defaultValue);
    GapText text;
    text.Assign(std::wstring_view(code.wc_str(), code.length()));
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    index.Refresh(text);
    const ScriptDefinitions none;
    long at = long(code.length() / 2);
    while (at < long(code.length()) && !FindHint(text, index, at, none, &reference)) {
        ++at;
    }
    return at;
}

wxString Stripped(const wxString& code) {
    wxString out;
    out.reserve(code.length());
    bool lineStart = true;
    for (const wxUniChar c : code) {
        if (lineStart && (c == ' ' || c == '\t')) {
            continue;
        }
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

// A frame holding the bare control, or the script editor with auto indent and the hint on.
struct Bench {
    wxFrame* frame;
    wxTextCtrl* text;
    NyqTextCtrl* editor = nullptr;
    int keyUps = 0;
    Clock::time_point keyDown;
    std::unique_ptr<HelpState> help;
    WorkbenchStatusBar* bar = nullptr;

    Bench(bool ours, const wxString& code) {
        frame = new wxFrame(nullptr, wxID_ANY, ours ? "NyqTextCtrl" : "wxTextCtrl",
                            wxDefaultPosition, wxSize(900, 700));
        if (ours) {
            editor = new NyqTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     kStyle);
            editor->SetAutoIndent(true);
            editor->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
                editor->MarkDirty();
                help->NoteTextChanged(editor);
            });
            text = editor;
            bar = new WorkbenchStatusBar(frame);
            frame->SetStatusBar(bar);
            help = std::make_unique<HelpState>(frame);
            help->load = ReferenceLoad::For(settings::ManualFolder.defaultValue,
                                            settings::WordListFile.defaultValue);
            long shown = -1;
            editor->Bind(wxEVT_UPDATE_UI, [this, shown](wxUpdateUIEvent& e) mutable {
                e.Skip();
                const long caret = editor->GetInsertionPoint();
                if (caret != shown) {
                    bar->ShowCaret(*editor, caret);
                    shown = caret;
                }
                help->ShowHint(editor, bar);
            });
        } else {
            text = new wxTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  kStyle);
        }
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

    // With the caret placed in a call: waits until the installed reference (read at the first
    // need) is there and the hint shows, so that every timed key works one out.
    void HintReady() {
        Drain();
        if (!help) {
            return;
        }
        if (!WaitFor([&] { return help->load->IfReady() != nullptr; }) ||
            !WaitFor(
                [&] {
                    help->hintStale = true;
                    Drain();
                    return help->reference != nullptr && !bar->Hint().empty();
                },
                3000)) {
            std::fprintf(stderr, "no hint at the caret\n");
            std::exit(1);
        }
    }
    ~Bench() {
        help.reset();
        frame->Destroy();
        Drain();
    }

    double Press(int key) {
        const int before = keyUps;
        wxUIActionSimulator sim;
        sim.Char(key);
        if (!WaitFor([&] { return keyUps > before; })) {
            std::fprintf(stderr, "key lost\n");
            std::exit(1);
        }
        Drain();
        return Ms(keyDown);
    }
};

// Enter (or `key`) at the place, `reps` times, each taken back untimed.
std::vector<double> Enters(bool ours, const wxString& code, int reps, int key = WXK_RETURN) {
    Bench b(ours, code);
    const long at = EnterPlace(code);
    b.text->SetInsertionPoint(at);
    b.HintReady();
    std::vector<double> t;
    for (int i = 0; i <= reps; ++i) {
        b.text->SetInsertionPoint(at);
        if (b.help) {
            b.help->hintStale = true;
        }
        Drain();
        const double ms = b.Press(key);
        if (b.text->GetLastPosition() <= long(code.length())) {
            std::fprintf(stderr, "Enter put nothing in\n");
            std::exit(1);
        }
        if (ours) {
            b.editor->Undo();
        } else {
            b.text->Remove(at, at + 1);
        }
        Drain();
        if (b.text->GetLastPosition() != long(code.length())) {
            std::fprintf(stderr, "Enter was not taken back\n");
            std::exit(1);
        }
        if (i > 0) {
            t.push_back(ms);
        }
    }
    return t;
}

// Reindent All of the stripped text (ours), or SetValue of the text it gives (bare, holding the
// stripped text), until all is drawn; `stall` gets how long the call itself held the window.
std::vector<double> Whole(bool ours, const wxString& stripped, const wxString& indented, int reps,
                          std::vector<double>* stall) {
    Bench b(ours, stripped);
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        if (i > 0) {
            b.text->SetValue(stripped);
            Drain();
        }
        const Clock::time_point start = Clock::now();
        if (ours) {
            if (!b.editor->ReindentAll()) {
                std::fprintf(stderr, "nothing to reindent\n");
                std::exit(1);
            }
        } else {
            b.text->SetValue(indented);
        }
        stall->push_back(Ms(start));
        Drain();
        t.push_back(Ms(start));
        if (b.text->GetLastPosition() != long(indented.length())) {
            std::fprintf(stderr, "the text is not the indented text\n");
            std::exit(1);
        }
    }
    return t;
}

// The indentation alone: ReindentLines over the whole stripped text, with its index built.
double ComputeAlone(const wxString& stripped, int reps) {
    GapText text;
    text.Assign(std::wstring_view(stripped.wc_str(), stripped.length()));
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    index.Refresh(text);
    size_t changed = 0;
    const double ms =
        MedianMs([&] { changed = ReindentLines(text, index, 0, text.Length()).size(); }, reps);
    if (changed == 0) {
        std::fprintf(stderr, "nothing to reindent\n");
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 9;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const struct {
        const char* label;
        size_t chars;
    } sizes[] = {{"10 KB", 10'000}, {"100 KB", 100'000}, {"860 KB", 860'000}, {"4 MB", 4'000'000}};

    if (argc > 3 && std::string(argv[2]) == "enter") {
        // One size (in characters), Enter only, the two kinds alternating; beside it a typed
        // character at the same place, for what the hint costs any key.
        const wxString code = MakeNyquistCode(size_t(std::atol(argv[3])));
        std::vector<double> enter[2], type[2];
        for (int round = 0; round < 4; ++round) {
            for (const bool ours : {false, true}) {
                for (double v : Enters(ours, code, reps)) enter[ours].push_back(v);
                for (double v : Enters(ours, code, reps, 'x')) type[ours].push_back(v);
            }
        }
        std::printf("Enter: bare %.2f ms, auto indent + hint %.2f ms, ratio %.2f\n",
                    Median(enter[0]), Median(enter[1]), Median(enter[1]) / Median(enter[0]));
        std::printf("'x': bare %.2f ms, auto indent + hint %.2f ms, ratio %.2f\n", Median(type[0]),
                    Median(type[1]), Median(type[1]) / Median(type[0]));
        return 0;
    }
    if (argc > 3 && std::string(argv[2]) == "whole") {
        // One size (in characters), Reindent All only, for a closer look.
        const wxString stripped = Stripped(MakeNyquistCode(size_t(std::atol(argv[3]))));
        const std::wstring again =
            IndentText(std::wstring_view(stripped.wc_str(), stripped.length()));
        const wxString indented(again.data(), again.size());
        std::vector<double> stall[2];
        for (const bool ours : {false, true}) {
            const double ms = Median(Whole(ours, stripped, indented, reps, &stall[ours]));
            std::printf("%s: %.1f ms (the call %.1f)\n", ours ? "Reindent All" : "SetValue", ms,
                        Median(stall[ours]));
        }
        return 0;
    }
    std::printf(
        "median ms, all work done (%d keys or replacements per control, the two kinds alternating "
        "twice)\n\n",
        reps);
    std::printf(
        "| size | bare: Enter | editor, auto indent + hint: Enter | ratio | bare: SetValue of "
        "the indented text (the call alone) | editor: Reindent All of the stripped text (the "
        "call alone) | ratio | indentation alone |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& size : sizes) {
        const wxString code = MakeNyquistCode(size.chars);
        const wxString stripped = Stripped(code);
        const std::wstring again =
            IndentText(std::wstring_view(stripped.wc_str(), stripped.length()));
        const wxString indented(again.data(), again.size());
        std::vector<double> enter[2], whole[2], stall[2];
        // Fewer whole replacements at the larger sizes: each is a full layout.
        const int wholeReps = size.chars > 1'000'000 ? std::max(2, reps / 3) : reps;
        for (int round = 0; round < 2; ++round) {
            for (const bool ours : {false, true}) {
                for (double v : Enters(ours, code, reps)) enter[ours].push_back(v);
                for (double v : Whole(ours, stripped, indented, wholeReps, &stall[ours]))
                    whole[ours].push_back(v);
            }
        }
        const double be = Median(enter[0]), oe = Median(enter[1]);
        const double bw = Median(whole[0]), ow = Median(whole[1]);
        std::printf("| %s | %.2f | %.2f | %.2f | %.1f (%.1f) | %.1f (%.1f) | %.2f | %.2f |\n",
                    size.label, be, oe, oe / be, bw, Median(stall[0]), ow, Median(stall[1]),
                    ow / bw, ComputeAlone(stripped, reps));
        std::fflush(stdout);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
