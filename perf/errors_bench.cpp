// What knowing where errors are costs, measured in one run:
//   runs     a compute-heavy script (10^6 additions in a loop), a script of 2,000 small
//            top-level forms, 20,000 errors caught by errset, and a run that fails three
//            functions deep, each applied as the host's Nyquist effect twice in turn: with
//            Kettova's additions (the copy, the loop, location tracking) and without (the
//            script handed over as it is). Timed from the application until it has returned
//            and the output is in; the ratio of the medians.
//   balance  the check Go makes before a run, on a 4 MB script whose index is up to date,
//            against one keystroke in the bare text control (the toolkit's own cost of a key)
//            and in the script editor; the check on the same script with one '(' too many.
// Run under xvfb-run:  errors_bench [rounds]   (the wall times of a shared machine drift:
// the instruction counts below are the steady figure)
//
//   errors_bench drivers DIR  writes the interpreter's whole input for each script, plain and
//   tracked (DIR/loop-plain.lsp, DIR/loop-tracked.lsp, ...), for instruction counts, which are
//   steady on a shared machine:
//     export XLISPPATH=/usr/share/nyquist/runtime:/usr/share/nyquist/lib
//     valgrind --tool=callgrind --callgrind-out-file=/dev/null /usr/lib/nyquist/ny
//         < DIR/loop-tracked.lsp
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "editor/NyqTextCtrl.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "host/nyquist/NyquistProtocol.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"
#include "run/ErrorLocator.h"
#include "run/NyqRedirector.h"
#include "run/RunAdditions.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Script {
    const char* name;
    std::string text;
};

std::vector<Script> Scripts() {
    std::string forms;
    for (int i = 0; i < 2000; ++i) {
        forms += "(setq x" + std::to_string(i) + " (+ " + std::to_string(i) + " 1))\n";
    }
    forms += "(print x1999)\n";
    return {
        {"loop", "(setq s 0)\n(dotimes (i 1000000) (setq s (+ s i)))\n(print s)\n"},
        {"forms", forms},
        // Errors the script catches never enter the break loop: each costs what it costs
        // without Kettova.
        {"20,000 caught errors", "(dotimes (i 20000) (errset (car i) nil))\n(print 'done)\n"},
        // A failed run with three of the script's functions on the stack: the frames, with
        // the values passed, are taken once.
        {"failed, 3 functions deep",
         "(defun one (x) (two (list x 1)))\n(defun two (y) (three y \"s\"))\n"
         "(defun three (z w) (car w))\n(print 1)\n(one 5)\n"},
    };
}

// The additions a run of `script` gets in the workbench (location tracking).
bool Prepare(RunAdditions& additions, const std::string& script, std::string* command) {
    const wxString wide = wxString::FromUTF8(script);
    const std::wstring_view text(wide.wc_str(), wide.length());
    GapText scan;
    scan.Assign(text);
    ParenMap opens, closes;
    ParenIndex index(opens, closes);
    index.Refresh(scan);
    std::string why;
    if (!additions.Open(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    additions.TrackLocations(PlanChunks(index, scan).breaks);
    if (!additions.BuildCommand(text, command, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    return true;
}

// One application of `command` as the host's effect, timed until it returned with its output
// in the view.
double Apply(SonavelProject* project, NyqTextCtrl* view, const std::string& command,
             RunMarkFilter* marks, wxString* output) {
    view->Clear();
    Drain();
    NyquistEffect effect("Kettova");
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    effect.SetCommand(wxString::FromUTF8(command));
    effect.RedirectOutput();
    const Clock::time_point start = Clock::now();
    {
        NyqRedirector redirector(view, nullptr, OutputLimits(), marks);
        // A run meant to fail fails the same way with and without (the outputs are compared).
        project->OnEffect(id, 0);
    }
    const double ms = Ms(Clock::now() - start);
    EffectManager::Get().UnregisterEffect(id);
    *output = view->GetValue();
    return ms;
}

void Runs(int rounds) {
    auto* project = new SonavelProject("Project");
    SetActiveProject(project);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Output");
    auto* view = new NyqTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
    frame->Show();
    Drain();
    std::printf(
        "| script | without (ms) | with locations (ms) | ratio, median of the rounds' |\n"
        "|---|---:|---:|---:|\n");
    for (const Script& s : Scripts()) {
        std::vector<double> plain, tracked, ratios;
        wxString plainOut, trackedOut;
        for (int round = 0; round <= rounds; ++round) {
            const double a = Apply(project, view, s.text, nullptr, &plainOut);
            RunAdditions additions;
            std::string command;
            if (!Prepare(additions, s.text, &command)) {
                std::exit(2);
            }
            const double b = Apply(project, view, command, &additions.Filter(), &trackedOut);
            additions.End(true);
            if (plainOut != trackedOut) {
                std::fprintf(stderr, "the outputs differ\n");
                std::exit(1);
            }
            // The first round warms the caches.
            if (round > 0) {
                plain.push_back(a);
                tracked.push_back(b);
                ratios.push_back(b / a);
            }
        }
        std::printf("| %s | %.1f | %.1f | %.3f |\n", s.name, Median(plain), Median(tracked),
                    Median(ratios));
        std::fflush(stdout);
    }
    frame->Destroy();
    SetActiveProject(nullptr);
    project->Destroy();
    Drain();
}

// Keystrokes in a control holding `code`, timed from the key's arrival until all it caused is
// done (as editor_bench times them).
std::vector<double> Keys(bool ours, const wxString& code, int reps, NyqTextCtrl** editor) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(900, 700));
    constexpr long style = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;
    wxTextCtrl* text;
    if (ours) {
        auto* nyq = new NyqTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, style);
        nyq->Bind(wxEVT_TEXT, [nyq](wxCommandEvent&) { nyq->MarkDirty(); });
        text = nyq;
        *editor = nyq;
    } else {
        text = new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, style);
    }
    Clock::time_point keyDown;
    int keyUps = 0;
    text->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        keyDown = Clock::now();
        e.Skip();
    });
    text->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& e) {
        ++keyUps;
        e.Skip();
    });
    frame->Show();
    text->SetValue(code);
    text->SetFocus();
    WaitFor([&] { return text->HasFocus(); }, 5000);
    Drain();
    text->SetInsertionPoint(long(code.length() / 2));
    std::vector<double> t;
    for (int i = 0; i <= reps; ++i) {
        const int before = keyUps;
        wxUIActionSimulator sim;
        sim.Char(i % 2 ? int(WXK_BACK) : int('a'));
        if (!WaitFor([&] { return keyUps > before; })) {
            std::fprintf(stderr, "key lost\n");
            std::exit(1);
        }
        Drain();
        if (i > 0) {
            t.push_back(Ms(Clock::now() - keyDown));
        }
    }
    if (!ours) {
        frame->Destroy();
        Drain();
    }
    return t;
}

void Balance(int reps) {
    // Whole functions only: the generated code is cut anywhere.
    wxString code = MakeNyquistCode(4'100'000);
    code.Truncate(code.rfind(")))\n\n") + 5);
    NyqTextCtrl* editor = nullptr;
    std::vector<double> bareKeys, editorKeys;
    for (int round = 0; round < 2; ++round) {
        for (double v : Keys(false, code, reps, nullptr)) bareKeys.push_back(v);
        if (round == 1) {
            for (double v : Keys(true, code, reps, &editor)) editorKeys.push_back(v);
        }
    }
    // What Go asks before a run: the index brought up to date (it is) and read.
    bool balanced = false;
    const double check = MedianMs(
        [&] {
            const ParenIndex* index = editor->CurrentParenIndex();
            balanced = index && IsBalanced(*index);
        },
        1001);
    if (!balanced) {
        std::fprintf(stderr, "the code is not balanced\n");
        std::exit(1);
    }
    // What Go adds to a run of it: the chunks planned, the copy and the handler written,
    // beside what it did before, taking the text out of the control.
    const double value = MedianMs([&] { editor->GetValue(); }, 5);
    const double prepare = MedianMs(
        [&] {
            const wxString text = editor->GetValue();
            RunAdditions additions;
            std::string why, command;
            additions.Open(&why);
            additions.TrackLocations(
                PlanChunks(*editor->CurrentParenIndex(), editor->ScanText()).breaks);
            additions.BuildCommand(std::wstring_view(text.wc_str(), text.length()), &command, &why);
        },
        5);
    std::printf(
        "\n| Go on the 4 MB script | ms |\n|---|---:|\n| the text out of the control "
        "(as before) | %.1f |\n| that, the chunks, the copy and the handler | %.1f |\n",
        value, prepare);
    // With one '(' too many at the top: the message, and the lines counted up to it.
    editor->SetInsertionPoint(0);
    editor->WriteText("(");
    editor->MarkDirty();
    Drain();
    Imbalance found;
    const double unbalanced = MedianMs(
        [&] {
            const ParenIndex* index = editor->CurrentParenIndex();
            found = CheckBalance(*index, editor->ScanText(), [&](long pos) {
                long column = 0, line = 0;
                editor->PositionToXY(pos, &column, &line);
                return TextPlace{line + 1, column + 1};
            });
        },
        9);
    std::printf(
        "\n| 4 MB script | ms | / bare keystroke |\n|---|---:|---:|\n"
        "| bare keystroke (toolkit alone) | %.3f | 1 |\n"
        "| keystroke in the script editor | %.3f | %.3f |\n"
        "| balance check before Go (balanced) | %.5f | %.5f |\n"
        "| balance check, a '(' never closed (message) | %.2f | %.3f |\n",
        Median(bareKeys), Median(editorKeys), Median(editorKeys) / Median(bareKeys), check,
        check / Median(bareKeys), unbalanced, unbalanced / Median(bareKeys));
    std::printf("(%s)\n", (const char*)wxString(found.message).utf8_str());
    editor->GetParent()->Destroy();
    Drain();
}

// Copies the files of `from` into `to`.
void CopyFolder(const std::string& from, const std::string& to) {
    mkdir(to.c_str(), 0700);
    wxDir dir(from);
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name)) {
        wxCopyFile(from + "/" + name, wxString(to) + "/" + name);
    }
}

int Drivers(const std::string& dir) {
    wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL);
    for (const Script& s : Scripts()) {
        const std::string base = dir + "/" + s.name;
        std::ofstream(base + "-script.lsp") << s.text;
        std::ofstream(base + "-plain.lsp")
            << MakeNyquistDriver(base + "-script.lsp", nyquistmarks::NewToken());
        RunAdditions additions;
        std::string command;
        if (!Prepare(additions, s.text, &command)) {
            return 2;
        }
        // The additions' folder goes with them: its files are kept in one of the bench's.
        const std::string files = base + "-files";
        CopyFolder(additions.Folder(), files);
        for (size_t at; (at = command.find(additions.Folder())) != std::string::npos;) {
            command.replace(at, additions.Folder().size(), files);
        }
        std::ofstream(base + "-command.lsp") << command;
        std::ofstream(base + "-tracked.lsp")
            << MakeNyquistDriver(base + "-command.lsp", nyquistmarks::NewToken());
        std::printf("%s-plain.lsp %s-tracked.lsp\n", base.c_str(), base.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "drivers") {
        return Drivers(argv[2]);
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    if (!StartToolkit(argc, argv)) {
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    SetNyquistInterpreter("");
    std::printf("medians of %d rounds, in turn\n\n", rounds);
    Runs(rounds);
    Balance(15);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
