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

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "NyqTextCtrl.h"
#include "NyquistCode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;

class App : public wxApp {
public:
    bool OnInit() override { return true; }
};

void Drain() {
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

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
            text = new wxTextCtrl(frame, 20016, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, kStyle);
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Typing in the middle of the text.
std::vector<double> Typing(bool ours, const wxString& code, int reps) {
    Bench b(ours, code);
    b.text->SetInsertionPoint(long(code.length() / 2));
    Drain();
    b.Press('x');  // warm-up
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        t.push_back(b.Press('a' + i % 26));
    }
    return t;
}

// Right arrow from just before a ')' to just after it, in the middle of the text.
std::vector<double> ArrowOntoClose(bool ours, const wxString& code, int reps) {
    Bench b(ours, code);
    const long close = long(code.find(')', code.length() / 2));
    std::vector<double> t;
    for (int i = 0; i <= reps; ++i) {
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
    return t;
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
    // "type" or "arrow": only the editor at 4 MB, for a profiler.
    const std::string only = argc > 2 ? argv[2] : "";
    wxApp::SetInstance(new App);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const struct {
        const char* label;
        size_t chars;
    } sizes[] = {{"10 KB", 10'000}, {"100 KB", 100'000}, {"860 KB", 860'000}, {"4 MB", 4'000'000}};

    if (!only.empty()) {
        const wxString code = MakeNyquistCode(4'000'000);
        const auto t = only == "type" ? Typing(true, code, reps) : ArrowOntoClose(true, code, reps);
        std::printf("%s: median %.2f ms\n", only.c_str(), Median(t));
        return 0;
    }
    std::printf("median ms per keystroke, all work done (%d keys each)\n\n", reps);
    std::printf("| size | bare: type | editor: type | ratio | bare: Right onto ')' | "
                "editor: Right onto ')' | ratio | scan alone | scan / bare type |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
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
        std::printf("|   (ratios against the bare control's typed key) | | | %.2f | | | %.2f | | |\n",
                    ot / bt, oa / bt);
        std::fflush(stdout);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
