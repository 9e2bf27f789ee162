/*
 * Draws one shared PlotData in a window and lets the mouse and arrow keys pick a point to read
 * out. Measure lays out margins and ticks from the font and the plot, Draw paints everything from
 * that layout, and the costly column summary is cached in mSpans and mDots until the plot or the
 * area's size changes. Draw records the area in mArea, which PointAt and ColumnOf use, so pointer
 * and key positions map through the last paint's layout. Mouse and key changes of the point go
 * through SetPoint, which reports each as EVT_PLOT_POINT; SetPlot resets it without an event.
 */
#include "bench/plot/PlotView.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include "host/Accessibility.h"

// The event's int holds the new point index, or -1 when none is shown.
wxDEFINE_EVENT(EVT_PLOT_POINT, wxCommandEvent);

namespace {

const wxColour kBackground(250, 250, 252);
const wxColour kArea(255, 255, 255);
const wxColour kGrid(232, 232, 238);
const wxColour kZeroLine(150, 150, 165);
const wxColour kFrame(170, 170, 180);
const wxColour kLine(50, 90, 190);
const wxColour kText(60, 60, 70);
const wxColour kMarker(220, 40, 40);

constexpr int kGap = 6;  // between labels and the plot area
constexpr int kTickLength = 4;
// Least pixel distance between neighbouring time ticks and value ticks, passed to ChooseTicks.
constexpr int kMinTimeSpacing = 90;
constexpr int kMinValueSpacing = 40;
// Points further apart than this many pixels are drawn as dots on the line.
constexpr double kDotSpacing = 4.0;

wxString Number(double value) {
    return wxString::Format("%g", value);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PlotView, wxWindow)
    EVT_PAINT(PlotView::OnPaint)
    EVT_SIZE(PlotView::OnSize)
    EVT_MOTION(PlotView::OnMouseMove)
    EVT_LEAVE_WINDOW(PlotView::OnMouseLeave)
    EVT_KEY_DOWN(PlotView::OnKeyDown)
    EVT_SET_FOCUS(PlotView::OnFocus)
    EVT_KILL_FOCUS(PlotView::OnFocus)
wxEND_EVENT_TABLE()
    // clang-format on

    PlotView::PlotView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(600, 300),
               wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "plot view") {
    // The toolkit does not erase the background, since Draw fills the whole client area itself, as
    // wxAutoBufferedPaintDC expects; wxWANTS_CHARS in the style above lets the arrow keys reach
    // OnKeyDown.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(160, 100));
    SetAccessibleNameAndDescription(this, _("Plot"), GetDescription());
}

void PlotView::SetPlot(std::shared_ptr<const PlotData> plot) {
    mPlot = std::move(plot);
    mPoint = -1;
    // Clearing the cache key forces a new summary even if the new plot sits at the old one's
    // address.
    mSummaryOf = nullptr;
    SetAccessibleDescription(this, GetDescription());
    Refresh();
}

void PlotView::SetPoint(long index) {
    // Any index outside the plot means no point; an unchanged index neither redraws nor sends an
    // event.
    if (!mPlot || index < 0 || static_cast<size_t>(index) >= mPlot->Size()) {
        index = -1;
    }
    if (index == mPoint) {
        return;
    }
    mPoint = index;
    Refresh();
    wxCommandEvent event(EVT_PLOT_POINT, GetId());
    event.SetEventObject(this);
    event.SetInt(static_cast<int>(index));
    // A command event, so it goes on to the parent when this window does not handle it.
    ProcessWindowEvent(event);
}

wxString PlotView::GetDescription() const {
    if (!mPlot) {
        return _("no plot");
    }
    const PlotData& plot = *mPlot;
    if (plot.Size() == 0) {
        return _("no points");
    }
    return wxString::Format(wxPLURAL("%zu point, time %s to %s s, values %s to %s",
                                     "%zu points, time %s to %s s, values %s to %s", plot.Size()),
                            plot.Size(), Number(plot.ShownStart()), Number(plot.ShownEnd()),
                            Number(plot.minValue), Number(plot.maxValue));
}

wxString PlotView::DescribePoint(long index) const {
    if (!mPlot || index < 0 || static_cast<size_t>(index) >= mPlot->Size()) {
        return wxString();
    }
    return wxString::Format(_("point %ld of %zu: time %s s, value %s"), index + 1, mPlot->Size(),
                            Number(mPlot->times[index]), Number(mPlot->values[index]));
}

// The value ticks come first because their widest label sets the left margin, which sets the width
// the time ticks are chosen for; the top margin leaves half a line for the top value label, the
// bottom one a line for the time labels.
PlotView::Frame PlotView::Measure(wxDC& dc, const wxSize& size) const {
    Frame frame;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int textHeight = dc.GetCharHeight();
    const int top = textHeight / 2 + 2;
    const int bottom = textHeight + kTickLength + kGap;
    const int height = std::max(1, size.y - top - bottom);
    if (mPlot) {
        frame.time = TimeAxis(*mPlot);
        frame.value = ValueAxis(*mPlot);
    }
    frame.valueTicks = ChooseTicks(frame.value, height, kMinValueSpacing);
    int widest = dc.GetTextExtent("0").x;
    for (const std::string& label : frame.valueTicks.labels) {
        widest = std::max(widest, dc.GetTextExtent(label).x);
    }
    const int left = widest + kTickLength + kGap;
    // Room on the right for half the last time label and the ruler's unit after it.
    const int right = dc.GetTextExtent(wxString::Format("%g", frame.time.high) + "0").x / 2 +
                      dc.GetTextExtent(_("s")).x + kGap;
    frame.area = wxRect(left, top, std::max(1, size.x - left - right), height);
    frame.timeTicks = ChooseTicks(frame.time, frame.area.width, kMinTimeSpacing);
    return frame;
}

wxRect PlotView::PlotArea(const wxSize& size) const {
    // A 1x1 memory DC gives text measurement outside a paint event.
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    return Measure(dc, size).area;
}

void PlotView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

void PlotView::OnSize(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void PlotView::Summarise(const Frame& frame) const {
    mSpans.clear();
    mDots.clear();
    if (!mPlot || mPlot->Size() == 0) {
        return;
    }
    const wxRect& area = frame.area;
    ComputePlotColumns(*mPlot, frame.time, area.width, &mColumns);
    ComputeLineSpans(mColumns, frame.value, area.height, &mSpans);
    // Points far apart: each a dot on the line, so that the samples show.
    const size_t count = mPlot->Size();
    const double timeScale = area.width / (frame.time.high - frame.time.low);
    // Dots only when the points lie at least kDotSpacing pixels apart on average: 3 points
    // spanning 400 pixels get dots (400 >= 8), 1000 points over 400 pixels do not (400 < 3996); a
    // lone point always gets one.
    if (count == 1 || (mPlot->maxTime - mPlot->minTime) * timeScale >= kDotSpacing * (count - 1)) {
        for (size_t i = 0; i < count; ++i) {
            const double x = std::floor((mPlot->times[i] - frame.time.low) * timeScale);
            const int y = ValueRow(mPlot->values[i], frame.value, area.height);
            mDots.emplace_back(area.x + static_cast<int>(std::clamp(x, 0.0, area.width - 1.0)),
                               area.y + std::clamp(y, 0, area.height - 1));
        }
    }
}

void PlotView::Draw(wxDC& dc, const wxSize& size) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBackground));
    dc.DrawRectangle(0, 0, size.x, size.y);
    const Frame frame = Measure(dc, size);
    const wxRect& area = frame.area;
    // Kept for PointAt and ColumnOf, which run between paints.
    mArea = area;
    dc.SetTextForeground(kText);

    // The plot area: grid, zero line, the line through the points.
    dc.SetBrush(wxBrush(kArea));
    dc.DrawRectangle(area);
    const double timeScale = area.width / (frame.time.high - frame.time.low);
    const auto rowOf = [&](double value) {
        return area.y + ValueRow(value, frame.value, area.height);
    };
    const auto columnOf = [&](double time) {
        return area.x + static_cast<int>(std::floor((time - frame.time.low) * timeScale));
    };
    dc.SetPen(wxPen(kGrid));
    for (const double at : frame.valueTicks.at) {
        dc.DrawLine(area.x, rowOf(at), area.GetRight() + 1, rowOf(at));
    }
    for (const double at : frame.timeTicks.at) {
        dc.DrawLine(columnOf(at), area.y, columnOf(at), area.GetBottom() + 1);
    }
    if (frame.value.low <= 0.0 && frame.value.high >= 0.0) {
        dc.SetPen(wxPen(kZeroLine));
        dc.DrawLine(area.x, rowOf(0.0), area.GetRight() + 1, rowOf(0.0));
    }
    // Re-summarise only when the plot or the area size differs from the last summary.
    if (mSummaryOf != mPlot.get() || mSummarySize != area.GetSize()) {
        Summarise(frame);
        mSummaryOf = mPlot.get();
        mSummarySize = area.GetSize();
    }
    // The line: in each pixel column the rows it covers. One path of pixel-aligned boxes, which
    // the toolkit fills in one go whatever the number of points; smoothing its edges would
    // only cost time.
    if (wxGraphicsContext* const graphics = dc.GetGraphicsContext()) {
        wxGraphicsPath path = graphics->CreatePath();
        for (int x = 0; x < static_cast<int>(mSpans.size()); ++x) {
            const LineSpan& span = mSpans[x];
            if (span.bottom >= span.top) {
                path.AddRectangle(area.x + x, area.y + span.top, 1, span.bottom - span.top + 1);
            }
        }
        for (const wxPoint& dot : mDots) {
            path.AddRectangle(dot.x - 1, dot.y - 1, 3, 3);
        }
        const wxAntialiasMode smoothing = graphics->GetAntialiasMode();
        // The saved mode is restored after the fill so later drawing on this context keeps it.
        graphics->SetAntialiasMode(wxANTIALIAS_NONE);
        graphics->SetBrush(wxBrush(kLine));
        graphics->FillPath(path);
        graphics->SetAntialiasMode(smoothing);
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kLine));
        for (int x = 0; x < static_cast<int>(mSpans.size()); ++x) {
            const LineSpan& span = mSpans[x];
            if (span.bottom >= span.top) {
                dc.DrawRectangle(area.x + x, area.y + span.top, 1, span.bottom - span.top + 1);
            }
        }
        for (const wxPoint& dot : mDots) {
            dc.DrawRectangle(dot.x - 1, dot.y - 1, 3, 3);
        }
    }
    // The frame shows where the keys go.
    const bool focused = HasFocus();
    dc.SetPen(focused ? wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2)
                      : wxPen(kFrame));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(area).Inflate(1, 1));

    // The value axis: ticks and labels to the left, right-aligned.
    dc.SetPen(wxPen(kText));
    for (size_t i = 0; i < frame.valueTicks.at.size(); ++i) {
        const int y = rowOf(frame.valueTicks.at[i]);
        const wxString label = frame.valueTicks.labels[i];
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawLine(area.x - 1 - kTickLength, y, area.x - 1, y);
        // Right-aligned two pixels left of the tick and centred on it vertically.
        dc.DrawText(label, area.x - 1 - kTickLength - 2 - extent.x, y - extent.y / 2);
    }
    // The time ruler below, in seconds.
    const int ruler = area.GetBottom() + 1;
    int labelsEnd = -1;
    for (size_t i = 0; i < frame.timeTicks.at.size(); ++i) {
        const int x = columnOf(frame.timeTicks.at[i]);
        const wxString label = frame.timeTicks.labels[i];
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawLine(x, ruler, x, ruler + kTickLength);
        // Kept inside the window; a label starting within 4 pixels of the last drawn one is
        // skipped, so crowded labels never overlap while their ticks still draw.
        const int textX = std::clamp(x - extent.x / 2, 0, std::max(0, size.x - extent.x));
        if (textX > labelsEnd) {
            dc.DrawText(label, textX, ruler + kTickLength + 1);
            labelsEnd = textX + extent.x + 4;
        }
    }
    const wxString unit = _("s");
    // The unit goes after the last label or past the area's right edge, whichever is further, and
    // only if it fits in the window.
    const int unitX = std::max(labelsEnd, area.GetRight() + 4);
    if (unitX + dc.GetTextExtent(unit).x <= size.x) {
        dc.DrawText(unit, unitX, ruler + kTickLength + 1);
    }

    if (!mPlot || mPlot->Size() == 0) {
        const wxString text = mPlot ? _("This plot has no points to draw.") : _("No plot.");
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, area.x + (area.width - extent.x) / 2,
                    area.y + (area.height - extent.y) / 2);
        return;
    }
    if (mPoint >= 0) {
        // ColumnOf reads mArea, set earlier in this same Draw, so the marker uses this paint's
        // layout; the circle is clamped into the area for values beyond the axis.
        const int x = area.x + ColumnOf(mPoint);
        const int py = std::clamp(rowOf(mPlot->values[mPoint]), area.y, area.GetBottom());
        dc.SetPen(wxPen(kMarker, 1, wxPENSTYLE_DOT));
        dc.DrawLine(x, area.y, x, area.GetBottom() + 1);
        dc.SetPen(wxPen(kMarker, 2));
        dc.DrawCircle(x, py, 4);
    }
}

int PlotView::ColumnOf(long index) const {
    // Callers pass an index below Size(); the mapping matches Summarise's dots, floor then clamp
    // into the area, so the marker sits on its dot.
    if (!mPlot || index < 0 || mArea.width <= 0) {
        return 0;
    }
    const AxisRange axis = TimeAxis(*mPlot);
    const double x =
        std::floor((mPlot->times[index] - axis.low) * mArea.width / (axis.high - axis.low));
    return static_cast<int>(std::clamp(x, 0.0, mArea.width - 1.0));
}

long PlotView::PointAt(int x) const {
    if (!mPlot || mPlot->Size() == 0 || mArea.width <= 0) {
        return -1;
    }
    const AxisRange axis = TimeAxis(*mPlot);
    // The pixel's centre is mapped back to a time. Example: area at x 50, width 400, axis [0,
    // 0.01]: pointer x 250 gives column 200.5 and time 0.0050125, and the point nearest that.
    const double column = std::clamp(x - mArea.x + 0.5, 0.0, double(mArea.width));
    return static_cast<long>(
        NearestPoint(*mPlot, axis.low + column * (axis.high - axis.low) / mArea.width));
}

void PlotView::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    const wxPoint at = event.GetPosition();
    // A few pixels outside the area still pick a point; PointAt clamps those to the ends.
    if (wxRect(mArea).Inflate(4, 4).Contains(at)) {
        SetPoint(PointAt(at.x));
    } else {
        SetPoint(-1);
    }
}

void PlotView::OnMouseLeave(wxMouseEvent& event) {
    event.Skip();
    // With focus the point stays, so the keyboard read-out outlives the pointer leaving.
    if (FindFocus() != this) {
        SetPoint(-1);
    }
}

// The arrow keys move the read-out from point to point (to the next pixel column's point when
// more than one falls in a column), Home and End go to the first and the last.
void PlotView::OnKeyDown(wxKeyEvent& event) {
    if (!mPlot || mPlot->Size() == 0) {
        // Skipped so the keys keep their usual meaning when there is nothing to step through.
        event.Skip();
        return;
    }
    const long last = static_cast<long>(mPlot->Size()) - 1;
    const long at = mPoint;
    switch (event.GetKeyCode()) {
        case WXK_HOME:
            SetPoint(0);
            return;
        case WXK_END:
            SetPoint(last);
            return;
        case WXK_LEFT:
        case WXK_RIGHT: {
            const int direction = event.GetKeyCode() == WXK_RIGHT ? 1 : -1;
            if (at < 0) {
                // No point yet: Right starts at the first, Left at the last.
                SetPoint(direction > 0 ? 0 : last);
                return;
            }
            long next = std::clamp(at + direction, 0L, last);
            const int column = ColumnOf(at);
            // Example: if points 10 to 19 share a column, Right from 10 jumps to the point nearest
            // the next column's centre rather than to 11.
            if (next != at && ColumnOf(next) == column) {
                // Many points to a column: on to the nearest point of the next column.
                const long further = PointAt(mArea.x + column + direction);
                // Used only if it lies in the key's direction; otherwise the single step stands.
                if ((further - at) * direction > 0) {
                    next = further;
                }
            }
            SetPoint(next);
            return;
        }
        default:
            event.Skip();
    }
}

void PlotView::OnFocus(wxFocusEvent& event) {
    event.Skip();
    // Redraw so the frame shows or loses the focus highlight; Skip keeps the default focus
    // handling.
    Refresh();
}
