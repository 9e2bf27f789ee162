// Plots through the real interpreter: what s-plot writes reaches the Plot window by Kettova's
// own additions to the run, from a file in the run's private folder that is gone after it;
// the interpreter's lines are shown as they are; nothing a script prints can pass for a plot.
// Then the workbench: Go with s-plot opens the Plot window without taking the focus, a run
// without it opens none.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/file.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "bench/Settings.h"
#include "bench/plot/PlotData.h"
#include "bench/plot/PlotView.h"
#include "bench/plot/PlotWindow.h"
#include "host/Project.h"
#include "host/text/LispString.h"
#include "run/RunAdditions.h"
#include "run/RunPlots.h"
#include "tests/support/BenchTest.h"
#include "tests/support/EffectRun.h"
#include "tests/support/WindowManager.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The path in the interpreter's "s-plot: writing PATH ... " lines, in order.
std::vector<std::string> WrittenFiles(const wxString& output) {
    std::vector<std::string> paths;
    const std::string text = output.utf8_string();
    const std::string lead = "s-plot: writing ";
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const size_t start = at + lead.size();
        paths.push_back(text.substr(start, text.find(" ... ", start) - start));
    }
    return paths;
}

class PlotRunTest : public EffectRunTest {
  protected:
    struct Run {
        Outcome outcome;
        std::vector<std::shared_ptr<const PlotData>> plots;
        std::string folder;
        bool folderWasPrivate = false;
    };

    // Runs `script` with the plot part added, as the workbench does.
    Run RunWithPlots(const wxString& script) {
        Run run;
        RunAdditions additions;
        std::string why;
        EXPECT_TRUE(additions.Open(&why)) << why;
        run.folder = additions.Folder();
        AddPlotPart(additions, [&](std::shared_ptr<const PlotData> plot) {
            struct stat info;
            run.folderWasPrivate = stat(run.folder.c_str(), &info) == 0 &&
                                   (info.st_mode & 0777) == 0700 && info.st_uid == getuid();
            run.plots.push_back(std::move(plot));
        });
        std::string command;
        EXPECT_TRUE(additions.BuildCommand(std::wstring_view(script.wc_str(), script.length()),
                                           &command, &why))
            << why;
        mView->ChangeValue("");
        run.outcome = RunEffect(wxString::FromUTF8(command), {}, true, &additions.Filter());
        additions.End(run.outcome.ok);
        return run;
    }
};

TEST_F(PlotRunTest, APlotOfMiddleCFromThePrivateFolderGoneAfterTheRun) {
    // The interpreter's own default file, shared by every run of this user in the temporary
    // folder: Kettova's runs never touch it.
    struct stat before {};
    const std::string shared = "/tmp/" + wxGetUserId().utf8_string() + "-points.dat";
    const bool sharedExisted = stat(shared.c_str(), &before) == 0;

    const Run run = RunWithPlots("(s-plot (osc 60 0.01))\n");
    ASSERT_TRUE(run.outcome.ok) << run.outcome.output;
    ASSERT_EQ(1u, run.plots.size()) << run.outcome.output;
    const PlotData& plot = *run.plots[0];
    EXPECT_EQ(441u, plot.Size());
    EXPECT_TRUE(plot.issues.empty()) << PlotWindow::DescribeIssues(plot);
    EXPECT_EQ(441, plot.announced.points);
    EXPECT_DOUBLE_EQ(0.0, plot.ShownStart());
    EXPECT_DOUBLE_EQ(0.01, plot.ShownEnd());
    EXPECT_GE(plot.minValue, -1.0);
    EXPECT_LE(plot.maxValue, 1.0);
    EXPECT_LT(plot.minValue, -0.99);
    EXPECT_GT(plot.maxValue, 0.99);

    const std::vector<std::string> files = WrittenFiles(run.outcome.output);
    ASSERT_EQ(1u, files.size()) << run.outcome.output;
    EXPECT_EQ(run.folder + "/", files[0].substr(0, run.folder.size() + 1));
    EXPECT_TRUE(run.folderWasPrivate);
    EXPECT_FALSE(Exists(files[0]));
    EXPECT_FALSE(Exists(run.folder));

    struct stat after {};
    EXPECT_EQ(sharedExisted, stat(shared.c_str(), &after) == 0);
    if (sharedExisted) {
        EXPECT_EQ(before.st_mtime, after.st_mtime);
    }
}

TEST_F(PlotRunTest, TheInterpretersLinesAreShownAsTheyAre) {
    // The same script without Kettova's additions, writing to a file of the test's own: the
    // output differs in the file's name only.
    const std::string own = TempDir().utf8_string() + "/mine.dat";
    const wxString script = "(s-plot (mult 2 (osc 60 0.02)) 0.01 100)\n(print 'after)\n";
    const Outcome plain = RunEffect("(setq *default-plot-file* " +
                                    wxString::FromUTF8(LispString(own)) + ")\n" + script);
    const Run run = RunWithPlots(script);
    ASSERT_EQ(1u, run.plots.size());
    wxString shown = run.outcome.output;
    shown.Replace(WrittenFiles(run.outcome.output).at(0), own);
    EXPECT_EQ(plain.output.utf8_string(), shown.utf8_string());
    EXPECT_TRUE(shown.Contains("!!SIGNAL EXCEEDS +/-1"));
    EXPECT_EQ(100u, run.plots[0]->Size());
    EXPECT_GT(run.plots[0]->maxValue, 1.5);
}

TEST_F(PlotRunTest, EachCallIsAPlotOfItsOwnEvenBackToBack) {
    // Calls faster than the output reaches Kettova: each must still find its own file.
    const Run run = RunWithPlots(
        "(s-plot (osc 60 0.01))\n"
        "(dotimes (i 12) (s-plot (osc 72 (* (1+ i) 0.001))))\n"
        "(s-plot (pwl 0.5 1 1) 1 50)\n");
    ASSERT_TRUE(run.outcome.ok) << run.outcome.output;
    ASSERT_EQ(14u, run.plots.size());
    EXPECT_EQ(441u, run.plots[0]->Size());
    for (size_t i = 0; i < 12; ++i) {
        const PlotData& plot = *run.plots[1 + i];
        EXPECT_EQ(plot.announced.points, static_cast<long long>(plot.Size())) << i;
        EXPECT_NEAR((i + 1) * 44.1, plot.Size(), 1.0) << i;
        EXPECT_TRUE(plot.issues.empty()) << i << ": " << PlotWindow::DescribeIssues(plot);
    }
    EXPECT_EQ(50u, run.plots[13]->Size());
    EXPECT_NEAR(1.0, run.plots[13]->maxValue, 0.01);
    const std::vector<std::string> files = WrittenFiles(run.outcome.output);
    ASSERT_EQ(14u, files.size());
    EXPECT_EQ(14u, std::set<std::string>(files.begin(), files.end()).size());
}

TEST_F(PlotRunTest, AFileTheScriptChoseIsReadAndKept) {
    const std::string own = TempDir().utf8_string() + "/keep \"me\".dat";
    const Run run =
        RunWithPlots("(setq *default-plot-file* " + wxString::FromUTF8(LispString(own)) +
                     ")\n(s-plot (osc 60 0.01))\n");
    ASSERT_EQ(1u, run.plots.size()) << run.outcome.output;
    EXPECT_EQ(441u, run.plots[0]->Size());
    EXPECT_TRUE(Exists(own));
}

TEST_F(PlotRunTest, NoPlotWithoutAnSPlotThatReturned) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"no s-plot", "(print (+ 1 2))\n"},
        {"s-plot of what is no sound", "(s-plot 5)\n"},
        {"what looks like a plot mark",
         "(format t \"~akettova:0123:plot:/etc/passwd~a~%\" (code-char 1) (code-char 2))\n"},
        {"a file that cannot be opened is told, not drawn",
         "(setq *default-plot-file* \"/nonexistent/dir/x.dat\")\n(s-plot (osc 60 0.01))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = RunWithPlots(c.script);
        EXPECT_TRUE(run.plots.empty());
        if (std::string(c.name).find("cannot be opened") != std::string::npos) {
            // s-plot says it could not open the file and returns: that is all there is.
            EXPECT_TRUE(run.outcome.output.Contains("s-plot: could not open"));
        }
        EXPECT_FALSE(Exists(run.folder));
    }
}

TEST_F(PlotRunTest, TheExampleMakesTheTwoPlotsItSays) {
    wxString script;
    ASSERT_TRUE(wxFile(KETTOVA_EXAMPLES "/plot.ny").ReadAll(&script));
    const Run run = RunWithPlots(script);
    EXPECT_TRUE(run.outcome.output.Contains("Two plots"));
    ASSERT_EQ(2u, run.plots.size());
    EXPECT_DOUBLE_EQ(1.0, run.plots[0]->ShownEnd());
    EXPECT_NEAR(1.0, run.plots[0]->maxValue, 1e-3);
    EXPECT_NEAR(0.02, run.plots[1]->announced.end, 1e-9);
    EXPECT_TRUE(run.plots[1]->issues.empty());
}

// Where each of `windows` is in the window manager's stacking order, bottom first (-1: not
// there).
std::vector<int> StackingPlaces(const std::vector<wxWindow*>& windows) {
    std::vector<int> places(windows.size(), -1);
    GList* stack = gdk_screen_get_window_stack(gdk_screen_get_default());
    int place = 0;
    for (GList* it = stack; it; it = it->next, ++place) {
        // The stack lists the windows GDK knows as the very objects it made for them.
        for (size_t i = 0; i < windows.size(); ++i) {
            if (gtk_widget_get_window(windows[i]->GetHandle()) == it->data) {
                places[i] = place;
            }
        }
        g_object_unref(it->data);
    }
    g_list_free(stack);
    return places;
}

// The workbench: Go runs the script with the plot part.
class PlotWorkbenchTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        SetNyquistInterpreter("");
        project = new SonavelProject("project");
        SetActiveProject(project);
        project->Show();
    }
    void TearDown() override {
        SetActiveProject(nullptr);
        BenchTest::TearDown();
    }
    // Goes with a script of two plots, typed in the focused script editor; the Plot window,
    // once it is on the screen (null if it never is).
    PlotWindow* RunTwoPlots(const KettovaProbe& p) {
        p.ScriptEditor()->ChangeValue("(s-plot (osc 60 0.01))\n(s-plot (osc 60 0.5) 0.5 200)\n");
        EXPECT_TRUE(Focus(p.ScriptEditor()));
        p.Command(IDM_RUN_GO);
        PlotWindow* plots = p.Plots();
        const bool shown = plots && WaitFor([plots] { return plots->IsShownOnScreen(); });
        EXPECT_TRUE(shown) << "no Plot window on the screen";
        return shown ? plots : nullptr;
    }
    SonavelProject* project = nullptr;
};

TEST_F(PlotWorkbenchTest, GoWithSPlotOpensThePlotWindowAndTypingGoesOn) {
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    p.ScriptEditor()->ChangeValue("(print 1)\n");
    p.Command(IDM_RUN_GO);
    EXPECT_EQ("1\n", p.OutputView()->GetValue());
    EXPECT_EQ(nullptr, p.Plots()) << "a run without s-plot opened the Plot window";

    PlotWindow* plots = RunTwoPlots(p);
    ASSERT_NE(nullptr, plots);
    ASSERT_EQ(2u, plots->GetPlotCount());
    EXPECT_EQ(200u, plots->GetPlot(0)->Size());
    EXPECT_EQ(441u, plots->GetPlot(1)->Size());
    EXPECT_EQ(200u, plots->GetView()->GetPlot()->Size());
    plots->ShowPlot(1);
    EXPECT_TRUE(plots->GetView()->GetDescription().StartsWith("441 points, time 0 to 0.01 s"));
    EXPECT_TRUE(p.OutputView()->GetValue().Contains("Wrote 441 points from 0s to 0.01s"));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(p.ScriptEditor(), wxWindow::FindFocus());
    EXPECT_FALSE(plots->IsActive());

    // The next run starts afresh; while it goes on, its plots can be read.
    p.ScriptEditor()->ChangeValue(
        "(s-plot (osc 60 0.01))\n(setq t0 (get-real-time))\n"
        "(loop (if (> (- (get-real-time) t0) 0.6) (return)))\n");
    bool plotUsable = false;
    bool projectDisabled = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (p.IsRunning() && plots->GetPlotCount() == 1) {
            plotUsable = plots->IsEnabled();
            projectDisabled = !project->IsEnabled();
        }
    });
    user.Start(20);
    p.Command(IDM_RUN_GO);
    user.Stop();
    EXPECT_TRUE(plotUsable);
    EXPECT_TRUE(projectDisabled);
    EXPECT_EQ(1u, plots->GetPlotCount());

    p.ScriptEditor()->ChangeValue("(print 2)\n");
    p.Command(IDM_RUN_GO);
    EXPECT_EQ(0u, plots->GetPlotCount());
}

// The Plot window is seen after a run that plots, wherever the workbench is: beside it where
// the screen has room, else above it, and never under it once the run has raised the
// workbench; the focus stays in the script.
TEST_F(PlotWorkbenchTest, ThePlotWindowIsSeenBesideOrAboveTheWorkbenchAfterTheRun) {
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    const wxRect screen = wxDisplay(0u).GetClientArea();
    struct Case {
        const char* where;
        wxRect bench;  // in parts of the screen's width and height, per mille
        bool roomBeside;
    };
    const Case cases[] = {
        {"left half", wxRect(0, 0, 500, 700), true},
        {"right half", wxRect(480, 100, 500, 700), true},
        {"middle, wide", wxRect(150, 0, 700, 600), true},
        {"whole screen", wxRect(0, 0, 1000, 1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Kettova* w = MakeWindow();
        KettovaProbe p(w);
        const wxRect bench(
            screen.x + screen.width * c.bench.x / 1000, screen.y + screen.height * c.bench.y / 1000,
            screen.width * c.bench.width / 1000, screen.height * c.bench.height / 1000);
        w->SetSize(bench);
        WaitFor([&] { return w->GetRect().GetSize() == bench.GetSize(); }, 1000);
        Settle();
        PlotWindow* plots = RunTwoPlots(p);
        ASSERT_NE(nullptr, plots);
        // What the window manager does with the run's raise comes after the run.
        WaitFor([] { return false; }, 500);
        const wxRect benchNow = w->GetScreenRect();
        const wxRect plotNow = plots->GetScreenRect();
        EXPECT_TRUE(screen.Contains(plotNow)) << "off the screen";
        const wxRect overlap = benchNow.Intersect(plotNow);
        if (c.roomBeside) {
            EXPECT_TRUE(overlap.IsEmpty())
                << "over the workbench with room beside it: workbench " << benchNow.x << ","
                << benchNow.y << " " << benchNow.width << "x" << benchNow.height << ", plots "
                << plotNow.x << "," << plotNow.y << " " << plotNow.width << "x" << plotNow.height;
        }
        const std::vector<int> stacked = StackingPlaces({w, plots});
        ASSERT_GE(stacked[0], 0);
        ASSERT_GE(stacked[1], 0);
        if (!overlap.IsEmpty()) {
            EXPECT_GT(stacked[1], stacked[0]) << "under the workbench";
        }
        EXPECT_EQ(p.ScriptEditor(), wxWindow::FindFocus());
        EXPECT_FALSE(plots->IsActive());
        DestroyWindow(w);
        // Each case places the window afresh, as a first start would.
        const PlaceSetting& place = settings::PlotPlace;
        for (const char* key :
             {place.x.key, place.y.key, place.width.key, place.height.key, place.maximized.key}) {
            gPrefs->DeleteEntry(key);
        }
    }
}

}  // namespace
