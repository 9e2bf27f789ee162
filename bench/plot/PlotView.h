// PlotView: one plot drawn to fill the window: a line through the points (per pixel column the
// lowest and highest value, joined to the next), a time ruler in seconds and a value axis with
// readable ticks, the zero line, and a marker on the point nearest the mouse.
#pragma once

#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "bench/plot/PlotData.h"
#include "bench/plot/PlotScale.h"

class wxDC;
class wxPaintEvent;

// Sent (a command event from the view) when the point read out changes: GetInt() is the
// point's index, -1 when none is.
wxDECLARE_EVENT(EVT_PLOT_POINT, wxCommandEvent);

class PlotView : public wxWindow {
  public:
    explicit PlotView(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Shows `plot` (null: nothing); the read-out point goes.
    void SetPlot(std::shared_ptr<const PlotData> plot);
    const std::shared_ptr<const PlotData>& GetPlot() const { return mPlot; }

    // The point read out (the mouse is nearest to it, or the arrow keys chose it); -1: none.
    long GetPoint() const { return mPoint; }
    void SetPoint(long index);

    // What the view shows in one line, which is also its accessible description:
    // "441 points, time 0 to 0.01 s, values -0.999999 to 0.999985".
    wxString GetDescription() const;
    // The read-out point: "point 12 of 441: time 0.000249 s, value 0.0373".
    wxString DescribePoint(long index) const;

    // Where the points are drawn in a view of `size`.
    wxRect PlotArea(const wxSize& size) const;
    // Draws the whole view into `dc` as if it were `size` pixels: what painting does.
    void Draw(wxDC& dc, const wxSize& size) const;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    // The point nearest the view's column `x`.
    long PointAt(int x) const;
    // The column of the view where point `index` is drawn.
    int ColumnOf(long index) const;

    // The plot area and the ticks of both axes for a view of some size.
    struct Frame {
        wxRect area;
        AxisRange time;
        AxisRange value;
        AxisTicks timeTicks;
        AxisTicks valueTicks;
    };
    Frame Measure(wxDC& dc, const wxSize& size) const;
    // The line through the points for the plot area of `frame`: per pixel column the rows it
    // covers, and the dots of points far apart. Kept until the plot or the size changes, so
    // that moving the mouse only draws it again.
    void Summarise(const Frame& frame) const;

    std::shared_ptr<const PlotData> mPlot;
    long mPoint = -1;
    mutable wxRect mArea;  // the plot area as last drawn: where the mouse reads
    mutable std::vector<PlotColumn> mColumns;
    mutable std::vector<LineSpan> mSpans;
    mutable std::vector<wxPoint> mDots;  // the points themselves, when they are far apart
    mutable wxSize mSummarySize;
    mutable const PlotData* mSummaryOf = nullptr;

    wxDECLARE_EVENT_TABLE();
};
