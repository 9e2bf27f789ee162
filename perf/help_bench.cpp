// What the help while writing costs, each figure against a baseline in the same run:
//   - reading the installed manual and word list into the reference (once per process, at the
//     first need) against reading the same files' bytes;
//   - the first hint in a fresh window: from the caret put in a call until the hint shows,
//     against one frame (16 ms) and against the same in a window whose reference was read
//     before, with the longest stall of the user-interface thread in the half second after (the
//     reading runs in a thread of its own);
//   - the completion list opened by Ctrl+Space in a 100 KB script: until it is open, against
//     one keystroke of the bare text control holding the same text; until the window is idle,
//     against one keystroke in the workbench (whose idle work is the same).
// Keys go through the display server (XTest), as in editor_bench.
//
//   xvfb-run -a build-perf/bin/help_bench [reps]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "help/CompletionList.h"
#include "help/NyquistReference.h"
#include "host/Prefs.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"
#include "tests/support/KettovaProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Idle handlers run between turns: the hint and the completion list follow from them.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    return ::WaitFor(done, ms, true);
}

// The bytes of a file, as plainly as it can be read.
size_t ReadBytes(const std::string& path, std::string& into) {
    into.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        into.append(buffer, size_t(n));
    }
    ::close(fd);
    return into.size();
}

void Reading(int reps) {
    const std::string folder = settings::ManualFolder.defaultValue;
    const std::string words = settings::WordListFile.defaultValue;
    // The files the reference reads: the index, the pages it links to, the word list.
    std::vector<std::string> paths = {folder + "/indx.html", words};
    for (const auto& page : NyquistReference::ReadFiles(folder, words).pages) {
        paths.push_back(folder + "/" + page.first);
    }
    size_t bytes = 0;
    std::string scratch;
    const double raw = MedianMs(
        [&] {
            bytes = 0;
            for (const std::string& path : paths) {
                bytes += ReadBytes(path, scratch);
            }
        },
        reps);
    size_t entries = 0;
    const double read =
        MedianMs([&] { entries = NyquistReference::Read(folder, words).Size(); }, reps);
    const NyquistReference::Files files = NyquistReference::ReadFiles(folder, words);
    const double parse = MedianMs([&] { NyquistReference::FromFiles(files); }, reps);
    std::printf(
        "| reading the installed manual and word list (%zu files, %zu KB, %zu words) | ms "
        "| / the files' bytes |\n|---|---:|---:|\n",
        paths.size(), bytes / 1024, entries);
    std::printf("| the files' bytes alone | %.2f | 1.00 |\n", raw);
    std::printf("| the reference: read and parsed | %.2f | %.1f |\n", read, read / raw);
    std::printf("| of which parsing | %.2f | %.1f |\n\n", parse, parse / raw);
}

// A workbench window with `code`, the caret not yet anywhere.
Kettova* Workbench(const wxString& code) {
    auto* window = new Kettova();
    window->Show();
    KettovaProbe probe(window);
    probe.ScriptEditor()->SetValue(code);
    probe.ScriptEditor()->SetFocus();
    WaitFor([&] { return probe.ScriptEditor()->HasFocus(); }, 5000);
    Drain();
    return window;
}

void Close(wxWindow* window) {
    window->Destroy();
    Drain();
}

// From the caret put in a call until the hint shows; and the longest stall of the
// user-interface thread in the half second from the caret's move (the same stretch whether the
// hint came early or late: a fresh window lays its text out meanwhile, too).
void TimeHint(Kettova* window, long caret, std::vector<double>& shown, std::vector<double>& stall) {
    KettovaProbe probe(window);
    const Clock::time_point start = Clock::now();
    probe.ScriptEditor()->SetInsertionPoint(caret);
    double longest = 0;
    double hint = -1;
    Clock::time_point last = start;
    WaitFor([&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, Ms(last, now));
        last = now;
        if (hint < 0 && !probe.StatusBar()->Hint().empty()) {
            hint = Ms(start, now);
        }
        return hint >= 0 && Ms(start, now) > 500;
    });
    shown.push_back(hint);
    stall.push_back(longest);
}

void FirstHint(int reps) {
    const wxString code = MakeNyquistCode(100'000) + "\n(osc 60 ";
    std::vector<double> firstShown, firstStall, nextShown, nextStall;
    for (int i = 0; i < reps; ++i) {
        // The only window: the reference is read anew for it, at that need.
        Kettova* first = Workbench(code);
        TimeHint(first, long(code.length()), firstShown, firstStall);
        // A second window while the first is open: the reference is there already.
        Kettova* next = Workbench(code);
        TimeHint(next, long(code.length()), nextShown, nextStall);
        Close(next);
        Close(first);
    }
    std::printf(
        "| the caret put in a call in a 100 KB script, in a fresh window | until the hint "
        "shows, ms | / one frame (16 ms) | longest stall of the user-interface thread "
        "in the half second, ms |\n|---|---:|---:|---:|\n");
    std::printf("| the first hint: the reference read at that need | %.2f | %.2f | %.2f |\n",
                Median(firstShown), Median(firstShown) / 16, Median(firstStall));
    std::printf("| the reference read before (a second window) | %.2f | %.2f | %.2f |\n",
                Median(nextShown), Median(nextShown) / 16, Median(nextStall));
    std::printf(
        "| the reading's share | %.2f | %.2f | %.2f |\n\n", Median(firstShown) - Median(nextShown),
        (Median(firstShown) - Median(nextShown)) / 16, Median(firstStall) - Median(nextStall));
}

// One key through the display server, timed from the control's key-down until `done` holds
// and then until the window is idle: {done, idle}. `doneAt`, when set, tells when `done`
// came true more closely than the loop that waits for it.
struct KeyTimes {
    double done;
    double idle;
};

KeyTimes TimedKey(wxTextCtrl* text, int key, int modifiers, const std::function<bool()>& done,
                  const Clock::time_point* doneAt = nullptr) {
    Clock::time_point down;
    bool seen = false;
    auto stamp = [&](wxKeyEvent& e) {
        if (!seen) {
            down = Clock::now();
            seen = true;
        }
        e.Skip();
    };
    text->Bind(wxEVT_KEY_DOWN, stamp);
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    if (!WaitFor([&] { return seen && done(); })) {
        std::fprintf(stderr, "key lost\n");
        std::exit(1);
    }
    const Clock::time_point seenDone = Clock::now();
    Drain();
    const KeyTimes times{Ms(down, doneAt ? std::min(*doneAt, seenDone) : seenDone), Ms(down)};
    text->Unbind(wxEVT_KEY_DOWN, stamp);
    return times;
}

// Keystrokes typed into `text` (at its end), timed until the window is idle.
std::vector<double> Keystrokes(wxTextCtrl* text, int reps) {
    std::vector<double> times;
    for (int i = 0; i <= reps; ++i) {
        int ups = 0;
        auto up = [&](wxKeyEvent& e) {
            ++ups;
            e.Skip();
        };
        text->Bind(wxEVT_KEY_UP, up);
        const KeyTimes t = TimedKey(text, 'a' + i % 26, wxMOD_NONE, [&] { return ups > 0; });
        text->Unbind(wxEVT_KEY_UP, up);
        if (i > 0) {
            times.push_back(t.idle);
        }
    }
    return times;
}

void Completion(int reps) {
    const wxString code = MakeNyquistCode(100'000);
    // One keystroke of the bare control holding the same text.
    std::vector<double> bare;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(900, 700));
        auto* text =
            new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL);
        frame->Show();
        text->SetValue(code + "\n(x");
        text->SetFocus();
        WaitFor([&] { return text->HasFocus(); }, 5000);
        text->SetInsertionPointEnd();
        Drain();
        bare = Keystrokes(text, reps);
        Close(frame);
    }
    // One keystroke of the workbench's script editor, all the window's idle work included.
    std::vector<double> typed;
    {
        Kettova* window = Workbench(code + "\n(x");
        KettovaProbe probe(window);
        probe.ScriptEditor()->SetInsertionPointEnd();
        Drain();
        typed = Keystrokes(probe.ScriptEditor(), reps);
        Close(window);
    }
    struct Case {
        const char* what;
        const char* typed;
    };
    std::printf(
        "| Ctrl+Space in a 100 KB script | rows | list open, ms | / one bare keystroke "
        "(%.2f ms) | window idle, ms | / one keystroke in the workbench (%.2f ms) "
        "|\n|---|---:|---:|---:|---:|---:|\n",
        Median(bare), Median(typed));
    for (const Case& c : {Case{"after \"(lowp\"", "(lowp"}, Case{"after \"(pass8\"", "(pass8"},
                          Case{"after \"(\": every name", "("}}) {
        Kettova* window = Workbench(code + "\n" + c.typed);
        KettovaProbe probe(window);
        NyqTextCtrl* script = probe.ScriptEditor();
        script->SetInsertionPointEnd();
        // The reference is read before the timing: what is timed is the list.
        probe.Help()->Reference();
        Drain();
        std::vector<double> open, idle;
        size_t rows = 0;
        Clock::time_point focused;
        auto onFocus = [&](wxFocusEvent& e) {
            focused = Clock::now();
            e.Skip();
        };
        for (int i = 0; i <= reps; ++i) {
            CompletionList* list = probe.Completion();
            if (list) {
                list->Bind(wxEVT_SET_FOCUS, onFocus);
            }
            focused = Clock::time_point::max();
            const KeyTimes t = TimedKey(
                script, WXK_SPACE, wxMOD_CONTROL, [&] { return probe.CompletionOpen(); }, &focused);
            rows = probe.Completion()->Rows().size();
            if (list) {
                list->Unbind(wxEVT_SET_FOCUS, onFocus);
            }
            probe.Completion()->Close(true);
            Drain();
            if (i > 0) {  // the first made the list
                open.push_back(t.done);
                idle.push_back(t.idle);
            }
        }
        std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f |\n", c.what, rows, Median(open),
                    Median(open) / Median(bare), Median(idle), Median(idle) / Median(typed));
        std::fflush(stdout);
        Close(window);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 15;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const wxString folder = wxFileName::CreateTempFileName("kettova-help-bench");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    wxSetEnv("XDG_STATE_HOME", folder + "/state");
    InitPreferences(folder + "/prefs.cfg");

    // "reading", "hint" or "completion": that part alone, for a profiler.
    const std::string only = argc > 2 ? argv[2] : "";
    std::printf("medians of %d runs\n\n", reps);
    if (only.empty() || only == "reading") {
        Reading(reps);
        std::fflush(stdout);
    }
    if (only.empty() || only == "hint") {
        FirstHint(reps);
        std::fflush(stdout);
    }
    if (only.empty() || only == "completion") {
        Completion(reps);
    }

    FinishPreferences();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
