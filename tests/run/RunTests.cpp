// Go and Stop in the workbench: the command rule, the run's order of events, and real runs
// through the Nyquist interpreter.
#include <iostream>

#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "host/AudioIO.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "run/OutputLog.h"
#include "tests/support/BenchTest.h"
#include "tests/support/Processes.h"

namespace {

// The fixture creates a project, makes it the active one and shows it. It then builds the Kettova
// window and a probe that reads its controls and sends its commands; TearDown clears the active
// project.
class RunTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        project = new SonavelProject("project");
        SetActiveProject(project);
        project->Show();
        w = MakeWindow();
        p = std::make_unique<KettovaProbe>(w);
    }
    void TearDown() override {
        SetActiveProject(nullptr);
        BenchTest::TearDown();
    }

    struct RunState {
        bool goMenu, stopMenu, goTool, stopTool;
    };
    RunState States() const {
        // The result of this call is discarded. It is made before the menu and tool states are
        // read.
        p->Enabled(IDM_RUN_GO);
        wxMenuBar* bar = w->GetMenuBar();
        wxToolBar* tools = w->GetToolBar();
        return {bar->IsEnabled(IDM_RUN_GO), bar->IsEnabled(IDM_RUN_STOP),
                tools->GetToolEnabled(IDM_RUN_GO), tools->GetToolEnabled(IDM_RUN_STOP)};
    }

    SonavelProject* project = nullptr;
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
};

// Go is enabled only when the script is not empty, nothing is running and the audio is not busy.
// Stop is enabled only while running with the audio not busy. "Running" states are read from
// inside the effect applier, because a run lasts only as long as that call.
TEST_F(RunTest, GoAndStopRule) {
    struct Case {
        const char* name;
        const char* script;
        bool busy;
        bool running;
        bool go, stop;
    };
    const Case cases[] = {
        {"empty, idle", "", false, false, false, false},
        {"empty, running", "", false, true, false, false},
        {"script, idle", "(print 1)", false, false, true, false},
        {"script, running", "(print 1)", false, true, false, true},
        {"script, audio busy", "(print 1)", true, false, false, false},
        {"script, running, audio busy", "(print 1)", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->ScriptEditor()->ChangeValue(c.script);
        gAudioIO->SetBusy(c.busy);
        bool seen = false;
        RunState during{};
        // The applier is replaced for each case, so `seen` and `during` belong to this case only.
        project->SetEffectApplier([&](Effect&, SonavelProject&) {
            seen = true;
            during = States();
            return true;
        });
        if (c.running) {
            p->Command(IDM_RUN_GO);
            ASSERT_TRUE(seen);
        } else {
            during = States();
        }
        EXPECT_EQ(c.go, during.goMenu);
        EXPECT_EQ(c.go, during.goTool);
        EXPECT_EQ(c.stop, during.stopMenu);
        EXPECT_EQ(c.stop, during.stopTool);
    }
    // gAudioIO is shared, so it is reset here for the tests that follow.
    gAudioIO->SetBusy(false);
}

// Busy audio blocks Go only while there is an active project; with none, Go is still enabled.
TEST_F(RunTest, BusyAudioWithoutAProjectDoesNotBlockGo) {
    p->ScriptEditor()->ChangeValue("(print 1)");
    gAudioIO->SetBusy(true);
    SetActiveProject(nullptr);
    EXPECT_TRUE(States().goMenu);
    SetActiveProject(project);
    gAudioIO->SetBusy(false);
}

TEST_F(RunTest, ARunGoesThroughTheHostInOrder) {
    p->ScriptEditor()->ChangeValue(L"(print \"\u00e9\")\n");
    p->OutputView()->ChangeValue("earlier\n");
    const size_t registered = EffectManager::Get().Count();
    // The console buffer is saved so the test can check that cout is redirected during the run and
    // restored afterwards.
    std::streambuf* const console = std::cout.rdbuf();
    NyquistEffect* seenEffect = nullptr;
    project->SetEffectApplier([&](Effect& effect, SonavelProject& target) {
        EXPECT_EQ(project, &target);
        auto* nyquist = dynamic_cast<NyquistEffect*>(&effect);
        EXPECT_NE(nullptr, nyquist);
        seenEffect = nyquist;
        // RunEffect names the effect only while it is being applied; afterwards it is null.
        EXPECT_EQ(nyquist, p->RunEffect());
        EXPECT_EQ("Kettova", effect.GetName());
        // The host is handed Kettova's script, which runs a copy of the editor's text from a
        // private folder of its own.
        const wxString command = nyquist->GetCommand();
        const wxString lead = "(setq kettova:script \"";
        EXPECT_TRUE(command.StartsWith(lead)) << command;
        const wxString copy = command.Mid(lead.length()).BeforeFirst('"');
        wxString copied;
        EXPECT_TRUE(wxFFile(copy, "rb").ReadAll(&copied, wxConvUTF8)) << copy;
        EXPECT_EQ(L"(print \"\u00e9\")\n", copied);
        EXPECT_TRUE(nyquist->IsOutputRedirected());
        // The effect is registered for the length of the run and removed once the run ends.
        EXPECT_EQ(registered + 1, EffectManager::Get().Count());
        EXPECT_TRUE(p->IsRunning());
        // Other windows are disabled; this one stays usable, so Stop can be chosen.
        EXPECT_FALSE(project->IsEnabled());
        EXPECT_TRUE(w->IsEnabled());
        EXPECT_NE(console, std::cout.rdbuf());
        std::cout << "first line\n"
                  << "partial";
        // Only whole lines reach the view; "partial" waits for its line feed.
        EXPECT_EQ("earlier\nfirst line\n", p->OutputView()->GetValue());
        std::cout << " line";
        // A flush pushes out a partial line as it stands.
        std::cout.flush();
        EXPECT_EQ("earlier\nfirst line\npartial line", p->OutputView()->GetValue());
        // This text has neither a line feed nor a flush; it shows up only after the run returns.
        std::cout << " ends";
        // Stop clears the flag at once; Go is offered again at the next refresh.
        p->Command(IDM_RUN_STOP);
        EXPECT_FALSE(p->IsRunning());
        // Go is read again here, while the applier is still running, after Stop.
        EXPECT_TRUE(States().goMenu);
        return true;
    });
    p->Command(IDM_RUN_GO);
    ASSERT_NE(nullptr, seenEffect);
    EXPECT_EQ("earlier\nfirst line\npartial line ends", p->OutputView()->GetValue());
    EXPECT_EQ(console, std::cout.rdbuf());
    EXPECT_TRUE(project->IsEnabled());
    EXPECT_EQ(nullptr, p->RunEffect());
    EXPECT_FALSE(p->IsRunning());
    EXPECT_EQ(registered, EffectManager::Get().Count());
}

TEST_F(RunTest, WithoutAProjectNothingRunsAndNothingIsLeft) {
    // With no active project, Go applies nothing, writes no output and leaves no effect
    // registered.
    SetActiveProject(nullptr);
    p->ScriptEditor()->ChangeValue("(print 1)");
    const size_t registered = EffectManager::Get().Count();
    bool applied = false;
    project->SetEffectApplier([&](Effect&, SonavelProject&) { return applied = true; });
    p->Command(IDM_RUN_GO);
    EXPECT_FALSE(applied);
    EXPECT_EQ("", p->OutputView()->GetValue());
    EXPECT_EQ(registered, EffectManager::Get().Count());
    EXPECT_EQ(nullptr, p->RunEffect());
    SetActiveProject(project);
}

// Each Go creates its own effect, and the view is not cleared between runs, so both lines remain.
TEST_F(RunTest, TwoRunsUseTwoEffectsAndOutputAccumulates) {
    p->ScriptEditor()->ChangeValue("(x)");
    std::vector<Effect*> effects;
    project->SetEffectApplier([&](Effect& effect, SonavelProject&) {
        effects.push_back(&effect);
        std::cout << "run " << effects.size() << "\n";
        return true;
    });
    p->Command(IDM_RUN_GO);
    p->Command(IDM_RUN_GO);
    EXPECT_EQ(2u, effects.size());
    EXPECT_EQ("run 1\nrun 2\n", p->OutputView()->GetValue());
    EXPECT_EQ(nullptr, p->RunEffect());
}

// Real runs through the interpreter; none leaves a process behind.
class RealRunTest : public RunTest {
  protected:
    // Children are recorded before each real run; TearDown requires the same set afterwards.
    void SetUp() override {
        RunTest::SetUp();
        mChildrenBefore = Children();
    }
    void TearDown() override {
        EXPECT_EQ(Children(), mChildrenBefore) << "a process of a run outlived it";
        RunTest::TearDown();
    }
    std::set<int> mChildrenBefore;
};

TEST_F(RealRunTest, PrintedLinesArriveInTheOutputView) {
    p->ScriptEditor()->ChangeValue(
        L"(print \"Hello\")\n(dotimes (i 3) (format t \"line ~a~%\" i))\n(format t \"\u00e9\")\n");
    p->Command(IDM_RUN_GO);
    // The final "é" has no line feed, yet it is shown once the run ends.
    EXPECT_EQ(L"\"Hello\"\nline 0\nline 1\nline 2\n\u00e9", p->OutputView()->GetValue());
    EXPECT_FALSE(p->IsRunning());
}

TEST_F(RealRunTest, StopEndsAnEndlessLoopPromptly) {
    using Clock = std::chrono::steady_clock;
    p->ScriptEditor()->ChangeValue("(print \"going\")\n(loop)\n");
    // The run dispatches events while it lasts: a timer plays the user who presses Stop
    // once the first line is in.
    Clock::time_point stoppedAt{};
    // The timer fires only because the run dispatches events while Command(IDM_RUN_GO) is still
    // running. It polls every 20 ms until "going" is shown, then presses Stop once.
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (stoppedAt == Clock::time_point{} && p->OutputView()->GetValue().Contains("going")) {
            EXPECT_TRUE(p->IsRunning());
            stoppedAt = Clock::now();
            p->Command(IDM_RUN_STOP);
        }
    });
    user.Start(20);
    p->Command(IDM_RUN_GO);
    const Clock::time_point returned = Clock::now();
    user.Stop();
    ASSERT_NE(Clock::time_point{}, stoppedAt) << "the script's first line never arrived";
    // Command(IDM_RUN_GO) returns only when the run is over, so this measures how long Stop took
    // to end the loop.
    EXPECT_LT(returned - stoppedAt, std::chrono::seconds(1));
    EXPECT_TRUE(p->OutputView()->GetValue().StartsWith("\"going\"\n"));
    EXPECT_EQ(nullptr, p->RunEffect());
}

TEST_F(RealRunTest, ClosingTheWindowDuringARunStopsItAndFreesTheHost) {
    using Clock = std::chrono::steady_clock;
    p->ScriptEditor()->ChangeValue("(print \"going\")\n(loop)\n");
    // Unmodified: Ctrl+W hides the window without a question.
    Clock::time_point closedAt{};
    bool hostDisabled = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (closedAt == Clock::time_point{} && p->OutputView()->GetValue().Contains("going")) {
            hostDisabled = !project->IsEnabled();
            closedAt = Clock::now();
            // Closing stands in for Stop here. The test then checks that the host project, which
            // was disabled during the run, is enabled again.
            p->Command(wxID_CLOSE);
        }
    });
    user.Start(20);
    p->Command(IDM_RUN_GO);
    const Clock::time_point returned = Clock::now();
    user.Stop();
    ASSERT_NE(Clock::time_point{}, closedAt) << "the script's first line never arrived";
    EXPECT_TRUE(hostDisabled);
    EXPECT_LT(returned - closedAt, std::chrono::seconds(1));
    // Pending events are handled first, so a window that showed itself again after the run would
    // be seen.
    Settle();
    EXPECT_FALSE(w->IsShown()) << "the window came back after the run";
    EXPECT_TRUE(project->IsEnabled());
    EXPECT_FALSE(p->IsRunning());
    EXPECT_EQ(nullptr, p->RunEffect());
    EXPECT_EQ("\"going\"\n", p->OutputView()->GetValue());
}

TEST_F(RealRunTest, TheExamplesDoWhatTheySay) {
    struct Case {
        const char* file;
        const char* printed;  // a line the run must show
    };
    // The cases run in order: fade.ny works on the audio that chord.ny left in the project. 88200
    // is 2 s × 44100 Hz.
    const Case cases[] = {
        {"hello.ny", "1 + 2 = 3\n"},
        {"counting.ny", "5...\n4...\n3...\n2...\n1...\nLift off!\n"},
        {"peak.ny", "peak: 0.5\n"},
        {"mistake.ny", "error: unbound function - TWICE"},
        {"chord.ny", "A C major chord, 2 seconds long\n"},
        // The chord is now the project's audio, which the processor works on.
        {"fade.ny", "The clip is 88200 samples long (2 s at 44100 Hz).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        wxString script;
        wxFFile file(wxString(KETTOVA_EXAMPLES) + "/" + c.file, "rb");
        ASSERT_TRUE(file.ReadAll(&script, wxConvUTF8));
        // The view is cleared so that Contains looks only at this example's output.
        p->OutputView()->ChangeValue("");
        p->ScriptEditor()->ChangeValue(script);
        p->Command(IDM_RUN_GO);
        EXPECT_TRUE(p->OutputView()->GetValue().Contains(c.printed)) << p->OutputView()->GetValue();
    }
}

// A printed line is what ends with a line feed, whatever it holds: the view shows a carriage
// return as a mark of its own, and a drop of old lines cuts where a printed line starts and
// counts printed lines.
TEST_F(RealRunTest, CarriageReturnsAndDropsAgreeOnWhatALineIs) {
    // Enough lines to make the log drop old ones. Each line is "L<i>", a carriage return and <i>
    // again, and the view shows the carriage return as U+240D.
    const long printed = 120000;
    p->ScriptEditor()->ChangeValue(wxString::Format(
        "(dotimes (i %ld) (format t \"L~a~a~a~%%\" i (code-char 13) i))\n", printed));
    p->Command(IDM_RUN_GO);
    // lines[0] is the drop notice and lines[1] the first line kept. The output ends with a line
    // feed, so the last element is empty.
    const wxArrayString lines = wxSplit(p->OutputView()->GetValue(), '\n', 0);
    ASSERT_GE(lines.size(), 3u);
    // The first line kept is a whole printed line, and the notice counts the lines before it.
    long first = -1;
    ASSERT_TRUE(lines[1].StartsWith("L") && lines[1].Mid(1).BeforeFirst(L'\u240D').ToLong(&first))
        << lines[1];
    EXPECT_EQ(OutputLog::Notice(first), lines[0]);
    EXPECT_EQ(printed - first, long(lines.size()) - 2);
    for (size_t k = 1; k + 1 < lines.size(); ++k) {
        // Line k is printed line first + k - 1, with no line skipped or broken.
        const long i = first + long(k) - 1;
        ASSERT_EQ(wxString::Format(L"L%ld\u240D%ld", i, i), lines[k]) << k;
    }
    EXPECT_EQ("", lines.Last());
}

}  // namespace
