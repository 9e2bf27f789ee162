// The Plot window and its view: what is drawn where, the read-out of the nearest point by mouse
// and keys, what a screen reader learns, the list of a run's plots, opening without taking the
// focus, closing by keys, and the place it keeps.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "bench/Settings.h"
#include "bench/plot/PlotData.h"
#include "bench/plot/PlotView.h"
#include "bench/plot/PlotWindow.h"
#include "tests/support/BenchTest.h"
#include "tests/support/WindowManager.h"

namespace {

PlotAnnouncement Said(long long points, double start, double end) {
    PlotAnnouncement said;
    said.points = points;
    said.hasRange = true;
    said.start = start;
    said.end = end;
    return said;
}

// `count` points of `f(t)` from 0 to `seconds` (the last one just before), as s-plot writes them.
template <class F>
std::shared_ptr<const PlotData> MakePlot(size_t count, double seconds, F f) {
    std::string text;
    char line[64];
    for (size_t i = 0; i < count; ++i) {
        const double t = seconds * i / count;
        std::snprintf(line, sizeof line, "%g %g\n", t, f(t));
        text += line;
    }
    return std::make_shared<const PlotData>(
        ParsePlotText(text, Said(static_cast<long long>(count), 0, seconds)));
}

// What (s-plot (osc 60 0.01)) writes: middle C, 0.01 s at 44.1 kHz.
std::shared_ptr<const PlotData> Sine441() {
    return MakePlot(441, 0.01, [](double t) { return std::sin(2 * M_PI * 261.6256 * t); });
}

std::string Description(wxWindow* window) {
    const char* text = atk_object_get_description(gtk_widget_get_accessible(window->GetHandle()));
    return text ? text : "(none)";
}

class PlotViewTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(20, 20), wxSize(900, 500));
        mView = new PlotView(mFrame);
        mFrame->Show();
        WaitFor([this] { return mView->IsShownOnScreen(); });
        Settle();
    }

    void Hover(int x, int y) {
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(wxPoint(x, y));
        move.SetEventObject(mView);
        mView->ProcessWindowEvent(move);
    }
    void Key(int code) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(mView);
        mView->ProcessWindowEvent(key);
    }

    wxFrame* mFrame = nullptr;
    PlotView* mView = nullptr;
};

TEST_F(PlotViewTest, ScreenReadersLearnThePointsAndRanges) {
    EXPECT_EQ("no plot", Description(mView));
    mView->SetPlot(Sine441());
    EXPECT_EQ(mView->GetDescription().utf8_string(), Description(mView));
    const PlotData& plot = *mView->GetPlot();
    EXPECT_EQ(wxString::Format("441 points, time 0 to 0.01 s, values %g to %g", plot.minValue,
                               plot.maxValue)
                  .utf8_string(),
              Description(mView));
    mView->SetPlot(std::make_shared<const PlotData>(ParsePlotText("", Said(3, 0, 1))));
    EXPECT_EQ("no points", Description(mView));
    const char* name = atk_object_get_name(gtk_widget_get_accessible(mView->GetHandle()));
    EXPECT_STREQ("Plot", name);
}

// A ramp from -1 to 1 drawn into a bitmap: every column of the plot area has the line at the
// row its value maps to, and the zero line runs across the middle.
TEST_F(PlotViewTest, TheLineIsWhereTheValuesAreAtAnySize) {
    mView->SetPlot(MakePlot(2000, 1.0, [](double t) { return 2 * t - 1; }));
    for (const wxSize size : {wxSize(1200, 400), wxSize(300, 160), wxSize(2500, 1400)}) {
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            mView->Draw(dc, size);
        }
        const wxImage image = bitmap.ConvertToImage();
        const wxRect area = mView->PlotArea(size);
        const AxisRange values = ValueAxis(*mView->GetPlot());
        int hits = 0;
        int probes = 0;
        for (int x = 2; x < area.width - 2; x += area.width / 20) {
            const double t = (x + 0.5) / area.width;
            const double v = 2 * t - 1;
            const int y =
                area.y + static_cast<int>(std::lround((values.high - v) * (area.height - 1) /
                                                      (values.high - values.low)));
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy) {
                found = image.GetBlue(area.x + x, y + dy) > 150 &&
                        image.GetRed(area.x + x, y + dy) < 100;
            }
            hits += found;
            ++probes;
        }
        EXPECT_EQ(probes, hits) << size.x << "x" << size.y;
        // Above the line, far from it, is the plot's background.
        EXPECT_EQ(255, image.GetRed(area.x + 3, area.GetBottom() - 3));
    }
}

TEST_F(PlotViewTest, TheMouseReadsOutTheNearestPoint) {
    auto plot = Sine441();
    mView->SetPlot(plot);
    mView->Update();
    const wxRect area = mView->PlotArea(mView->GetClientSize());
    // A quarter of the way along: 0.0025 s is point 110 (0-based) of 441 over 0.01 s.
    Hover(area.x + area.width / 4, area.y + 10);
    const long point = mView->GetPoint();
    ASSERT_GE(point, 0);
    EXPECT_NEAR(0.0025, plot->times[point], 0.01 / area.width + 1e-9);
    EXPECT_EQ(wxString::Format("point %ld of 441: time %g s, value %g", point + 1,
                               plot->times[point], plot->values[point]),
              mView->DescribePoint(point));
    // Outside the plot nothing is read out.
    Hover(2, 2);
    EXPECT_EQ(-1, mView->GetPoint());
}

TEST_F(PlotViewTest, ArrowKeysStepThroughThePoints) {
    mView->SetPlot(Sine441());
    Key(WXK_RIGHT);
    EXPECT_EQ(0, mView->GetPoint());
    Key(WXK_RIGHT);
    EXPECT_EQ(1, mView->GetPoint());
    Key(WXK_LEFT);
    Key(WXK_LEFT);
    EXPECT_EQ(0, mView->GetPoint());
    Key(WXK_END);
    EXPECT_EQ(440, mView->GetPoint());

    // Many points to a pixel column: a step goes on to the next column.
    mView->SetPlot(MakePlot(100000, 1.0, [](double t) { return t; }));
    Key(WXK_HOME);
    Key(WXK_RIGHT);
    const long next = mView->GetPoint();
    const wxRect area = mView->PlotArea(mView->GetClientSize());
    EXPECT_NEAR(100000.0 / area.width, next, 100000.0 / area.width + 1);
    EXPECT_GT(next, 1);
}

using PlotWindowTest = BenchTest;

TEST_F(PlotWindowTest, ARunsPlotsAreListedNewestFirstAndTheNextRunStartsAfresh) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    EXPECT_EQ(nullptr, p.Plots());
    p.ShowPlot(Sine441());
    p.ShowPlot(MakePlot(100, 2.0, [](double t) { return t / 2; }));
    PlotWindow* plots = p.Plots();
    ASSERT_NE(nullptr, plots);
    EXPECT_TRUE(WaitFor([plots] { return plots->IsShownOnScreen(); }));
    ASSERT_EQ(2u, plots->GetPlotCount());
    EXPECT_EQ(100u, plots->GetPlot(0)->Size());
    EXPECT_EQ(441u, plots->GetPlot(1)->Size());
    EXPECT_EQ(0, plots->GetShown());
    auto* list = static_cast<wxListBox*>(wxWindow::FindWindowByName("plot list", plots));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("Plot 2: 100 points, 0 to 2 s", list->GetString(0).utf8_string());
    EXPECT_EQ("Plot 1: 441 points, 0 to 0.01 s", list->GetString(1).utf8_string());
    Settle();
    EXPECT_EQ("Plot 2: 100 points, time 0 to 2 s, values 0 to 0.99",
              plots->GetStatusBar()->GetStatusText().utf8_string());
    EXPECT_EQ("Kettova - Plot 2", plots->GetTitle().utf8_string());
    // The point read out is the status line.
    plots->GetView()->SetPoint(4);
    Settle();
    EXPECT_EQ(wxString::Format("Plot 2: point 5 of 100: time %g s, value %g",
                               plots->GetPlot(0)->times[4], plots->GetPlot(0)->values[4]),
              plots->GetStatusBar()->GetStatusText());

    plots->ShowPlot(1);
    EXPECT_EQ(441u, plots->GetView()->GetPlot()->Size());

    p.ClearPlots();
    EXPECT_EQ(0u, plots->GetPlotCount());
    EXPECT_EQ(nullptr, plots->GetView()->GetPlot());
    Settle();
    EXPECT_EQ("This run has made no plot yet.",
              plots->GetStatusBar()->GetStatusText().utf8_string());
}

TEST_F(PlotWindowTest, BadDataIsToldAboveThePlot) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    p.ShowPlot(
        std::make_shared<const PlotData>(ParsePlotText("0 0\n1 nan\n2 x\n3 1\n", Said(6, 0, 3))));
    PlotWindow* plots = p.Plots();
    ASSERT_NE(nullptr, plots);
    EXPECT_EQ(
        "1 line is not a time and a value (line 3); it is left out. 1 point is not a finite "
        "number (NaN or infinity, line 2); it is left out. 2 of the 6 points announced are not "
        "in the file.",
        plots->GetNotice().utf8_string());
    EXPECT_EQ(2u, plots->GetView()->GetPlot()->Size());
    p.ShowPlot(Sine441());
    EXPECT_EQ("", plots->GetNotice().utf8_string());
}

TEST_F(PlotWindowTest, APlottingLoopKeepsOnlyTheNewestPlots) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    const auto small = MakePlot(10, 1.0, [](double t) { return t; });
    for (size_t i = 0; i < PlotWindow::kMostPlots + 5; ++i) {
        p.ShowPlot(small);
    }
    PlotWindow* plots = p.Plots();
    EXPECT_EQ(PlotWindow::kMostPlots, plots->GetPlotCount());
    EXPECT_EQ(5u, plots->GetDropped());
    auto* list = static_cast<wxListBox*>(wxWindow::FindWindowByName("plot list", plots));
    EXPECT_TRUE(
        list->GetString(0).StartsWith(wxString::Format("Plot %zu:", PlotWindow::kMostPlots + 5)));
}

TEST_F(PlotWindowTest, OpensWithoutTakingTheFocusAndClosesByKeys) {
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    ASSERT_TRUE(Focus(p.ScriptEditor()));
    p.ShowPlot(Sine441());
    PlotWindow* plots = p.Plots();
    ASSERT_TRUE(WaitFor([plots] { return plots->IsShownOnScreen(); }));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(p.ScriptEditor(), wxWindow::FindFocus());
    EXPECT_FALSE(plots->IsActive());

    // Typing goes on in the script; View > Plots then brings the window up with the focus.
    p.Command(IDM_SHOW_PLOTS);
    ASSERT_TRUE(WaitFor([plots] { return plots->IsActive(); }));
    ASSERT_TRUE(WaitFor([plots] { return wxWindow::FindFocus() == plots->GetView(); }));

    // The view takes the arrow keys, and Tab still leads out of it.
    wxUIActionSimulator sim;
    sim.Char(WXK_RIGHT);
    EXPECT_TRUE(WaitFor([plots] { return plots->GetView()->GetPoint() == 0; }));
    sim.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([plots] { return wxWindow::FindFocus() != plots->GetView(); }));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([plots] { return !plots->IsShown(); }));
    EXPECT_FALSE(plots->IsBeingDeleted());
    EXPECT_EQ(1u, plots->GetPlotCount());

    // Closed during a run, it stays closed for the run's later plots; the next run opens it.
    p.ShowPlot(Sine441());
    Settle();
    EXPECT_FALSE(plots->IsShown());
    p.ClearPlots();
    p.ShowPlot(Sine441());
    ASSERT_TRUE(WaitFor([plots] { return plots->IsShownOnScreen(); }));

    p.Command(IDM_SHOW_PLOTS);
    ASSERT_TRUE(WaitFor([plots] { return plots->IsActive(); }));
    ASSERT_TRUE(WaitFor([plots] { return wxWindow::FindFocus() == plots->GetView(); }));
    sim.Char('w', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([plots] { return !plots->IsShown(); }));
    // The workbench itself is still there.
    EXPECT_TRUE(w->IsShown());
}

TEST_F(PlotWindowTest, RemembersItsPlace) {
    Kettova* w = MakeWindow();
    KettovaProbe(w).ShowPlot(Sine441());
    PlotWindow* plots = KettovaProbe(w).Plots();
    ASSERT_TRUE(WaitFor([plots] { return plots->IsShownOnScreen(); }));
    plots->SetSize(140, 90, 640, 380);
    ASSERT_TRUE(WaitFor([plots] { return plots->GetRect() == wxRect(140, 90, 640, 380); }));
    DestroyWindow(w);
    EXPECT_EQ(140, Stored(settings::PlotPlace.x));
    EXPECT_EQ(90, Stored(settings::PlotPlace.y));
    EXPECT_EQ(640, Stored(settings::PlotPlace.width));
    EXPECT_EQ(380, Stored(settings::PlotPlace.height));
    EXPECT_EQ(0, Stored(settings::PlotPlace.maximized));

    Kettova* next = MakeWindow();
    KettovaProbe(next).ShowPlot(Sine441());
    plots = KettovaProbe(next).Plots();
    ASSERT_TRUE(WaitFor([plots] { return plots->IsShownOnScreen(); }));
    EXPECT_TRUE(WaitFor([plots] { return plots->GetRect() == wxRect(140, 90, 640, 380); }))
        << plots->GetRect().x << "," << plots->GetRect().y << " " << plots->GetSize().x << "x"
        << plots->GetSize().y;
}

TEST_F(PlotWindowTest, ClosingTheWorkbenchHidesItsPlots) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    p.ShowPlot(Sine441());
    ASSERT_TRUE(WaitFor([&] { return p.Plots()->IsShownOnScreen(); }));
    // The window system's word that it is mapped comes later, and would show it again.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(w->Close(false));
    EXPECT_FALSE(p.Plots()->IsShown());
    // A plot of the run that was ending as the workbench closed does not bring it back.
    p.ClearPlots();
    p.ShowPlot(Sine441());
    Settle();
    EXPECT_FALSE(p.Plots()->IsShown());
    EXPECT_EQ(1u, p.Plots()->GetPlotCount());
}

}  // namespace
