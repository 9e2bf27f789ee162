/*
 * Keeps the run's plots newest first in mPlots, which matches the list box row for row, so index i
 * of mPlots is row i of mList. AddPlot puts a plot in front, drops the oldest while over
 * kMostPlots or kMostPoints, and calls ShowPlot(0). ShowPlot hands the plot to the PlotView and
 * sets the notice of file issues. The status line and title are never written directly:
 * UpdateStatus queues ShowStatus, and the view's point events come back through OnPlotPoint to the
 * same path. The place of the window while neither iconized nor maximized is kept in mRestoredRect
 * and written on destruction.
 */
#include "bench/plot/PlotWindow.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "bench/Settings.h"
#include "bench/plot/PlotPlace.h"
#include "bench/plot/PlotView.h"
#include "host/Accessibility.h"

namespace {

// IDC_PLOT_VIEW is IDC_PLOT_LIST + 1, so 20101. The event table matches the view's point events by
// this id, so the view must be created with it.
enum { IDC_PLOT_LIST = 20100, IDC_PLOT_VIEW };

const wxSize kDefaultSize(760, 460);
// The plot list's width: at first, and at most as its labels widen it.
constexpr int kListWidth = 190;
constexpr int kListMaxWidth = 340;

// "%g" keeps at most six significant digits and drops trailing zeros: 0.01 gives "0.01", and
// 1234567 gives "1.23457e+06".
wxString Number(double value) {
    return wxString::Format("%g", value);
}

// One sentence for one issue. The count and the line come from the issue; the announced count is
// used only by Missing and Extra. A kind the switch does not name gives an empty string.
wxString IssueText(const PlotIssue& issue, const PlotAnnouncement& announced) {
    switch (issue.kind) {
        case PlotIssue::Unreadable:
            return wxString::Format(_("The points file could not be read: %s."),
                                    wxString::FromUTF8(issue.reason));
        case PlotIssue::NotAFile:
            return _("The points file is not a regular file; it was not read.");
        case PlotIssue::Empty:
            return _("The points file is empty.");
        case PlotIssue::NotNumbers:
            // wxPLURAL picks the form by issue.count, then count fills the first %zu and line the
            // second.
            return wxString::Format(
                wxPLURAL("%zu line is not a time and a value (line %zu); it is left out.",
                         "%zu lines are not a time and a value (the first is line %zu); they "
                         "are left out.",
                         issue.count),
                issue.count, issue.line);
        case PlotIssue::NotFinite:
            return wxString::Format(
                wxPLURAL("%zu point is not a finite number (NaN or infinity, line %zu); it is "
                         "left out.",
                         "%zu points are not finite numbers (NaN or infinity, the first is line "
                         "%zu); they are left out.",
                         issue.count),
                issue.count, issue.line);
        case PlotIssue::Missing:
            return wxString::Format(_("%zu of the %lld points announced are not in the file."),
                                    issue.count, announced.points);
        case PlotIssue::Extra:
            return wxString::Format(_("The file holds %zu points more than the %lld announced."),
                                    issue.count, announced.points);
        case PlotIssue::Unfinished:
            return wxString::Format(_("The file ends in the middle of line %zu; it is left out."),
                                    issue.line);
        case PlotIssue::TooMany:
            return wxString::Format(
                _("The file holds more points than a plot keeps: only the first %zu are shown."),
                issue.count);
        case PlotIssue::OutOfOrder:
            return wxString::Format(
                _("Times go back at line %zu; the points are drawn in time order."), issue.line);
    }
    return wxString();
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PlotWindow, wxFrame)
    EVT_CLOSE(PlotWindow::OnCloseWindow)
    EVT_MENU(wxID_CLOSE, PlotWindow::OnCloseCommand)
    EVT_LISTBOX(IDC_PLOT_LIST, PlotWindow::OnSelectPlot)
    EVT_COMMAND(IDC_PLOT_VIEW, EVT_PLOT_POINT, PlotWindow::OnPlotPoint)
    EVT_MOVE(PlotWindow::OnMove)
    EVT_SIZE(PlotWindow::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    PlotWindow::PlotWindow(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, _("Kettova - Plot"), wxDefaultPosition, kDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, kWindowName),
      mListLabel(nullptr),
      mList(nullptr),
      mNotice(nullptr),
      mView(nullptr),
      mRestoredRect(wxPoint(0, 0), kDefaultSize) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    if (owner) {
        // The owner is taken to be a top-level window; this window wears its icons.
        SetIcons(static_cast<wxTopLevelWindow*>(owner)->GetIcons());
    }

    auto* panel = new wxPanel(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* side = new wxBoxSizer(wxVERTICAL);
    mListLabel = new wxStaticText(panel, wxID_ANY, _("Plots of this run, newest first"));
    // The height of -1 leaves the height to the sizer; AddPlot only ever widens the minimum width.
    mList = new wxListBox(panel, IDC_PLOT_LIST, wxDefaultPosition, wxSize(kListWidth, -1));
    mList->SetName("plot list");
    SetAccessibleName(mList, _("Plots of this run, newest first"));
    side->Add(mListLabel, 0, wxBOTTOM, 4);
    side->Add(mList, 1, wxEXPAND);
    row->Add(side, 0, wxEXPAND | wxALL, 6);

    auto* main = new wxBoxSizer(wxVERTICAL);
    // Starts empty and hidden; ShowPlot shows it only for a plot whose file had issues.
    mNotice = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    mNotice->SetForegroundColour(wxColour(150, 30, 20));
    mNotice->Hide();
    mView = new PlotView(panel, IDC_PLOT_VIEW);
    main->Add(mNotice, 0, wxEXPAND | wxBOTTOM, 4);
    main->Add(mView, 1, wxEXPAND);
    row->Add(main, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 6);
    panel->SetSizer(row);

    // A single field, which ShowStatus writes.
    CreateStatusBar(1);

    // No menu: Escape and Ctrl+W close the window, as they close the workbench's dialogs.
    wxAcceleratorEntry keys[] = {
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_ESCAPE, wxID_CLOSE),
        wxAcceleratorEntry(wxACCEL_CTRL, 'W', wxID_CLOSE),
    };
    // Both keys send wxID_CLOSE to OnCloseCommand, and from there to OnCloseWindow, which only
    // hides the window.
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));

    // Set before placing, because PlaceBeside is given GetMinSize() as the smallest size it may
    // shrink the window to.
    SetMinSize(wxSize(360, 240));
    if (!Read(settings::PlotPlace, this) && owner) {
        // First start: beside the workbench where the screen has room, smaller if need be, so
        // that the script stays in view; else over the workbench's right side (kept above it
        // as a window of the workbench).
        const wxRect bench = owner->GetScreenRect();
        const wxRect screen = wxDisplay(owner).GetClientArea();
        wxRect place = PlaceBeside(bench, screen, kDefaultSize, GetMinSize(), 8);
        // An empty rect means there is no room beside the workbench. Example: a bench whose right
        // edge is 1099 gives x = 1099 - 760 - 40 = 299, never left of the screen's left edge, and
        // 60 below the bench's top.
        if (place.IsEmpty()) {
            place = wxRect(std::max(screen.x, bench.GetRight() - kDefaultSize.x - 40), bench.y + 60,
                           kDefaultSize.x, kDefaultSize.y);
        }
        SetSize(place);
    }
    // A window that is never moved or sized still writes the place it was given.
    mRestoredRect = GetRect();
    UpdateHeading();
    UpdateStatus();
}

PlotWindow::~PlotWindow() {
    // mRestoredRect, not GetRect(), so a maximized or iconized window saves its normal place.
    Write(settings::PlotPlace, *this, mRestoredRect);
}

void PlotWindow::Clear() {
    mPlots.clear();
    mPoints = 0;
    mDropped = 0;
    // mMade restarts, so the next run numbers its plots from 1 again.
    mMade = 0;
    mView->SetPlot(nullptr);
    mList->Clear();
    // Back to the first width, because AddPlot only widens the list.
    mList->SetMinSize(wxSize(kListWidth, -1));
    mList->GetParent()->Layout();
    UpdateHeading();
    UpdateStatus();
}

void PlotWindow::AddPlot(std::shared_ptr<const PlotData> plot) {
    if (!plot) {
        return;
    }
    mPoints += plot->Size();
    // ++mMade numbers plots 1, 2, 3 from the run's start, counting dropped plots too, so a kept
    // plot keeps its number.
    mPlots.insert(mPlots.begin(), Entry{std::move(plot), ++mMade});
    // The list changes by the new label and the dropped ones only: a script plotting in a loop
    // costs the same per plot however many are listed.
    const wxString label = ListLabel(mPlots.front());
    mList->Insert(label, 0);
    // size() > 1 always keeps the newest plot, even one that alone exceeds kMostPoints. Example:
    // the 101st plot drops the oldest one.
    while (mPlots.size() > 1 && (mPlots.size() > kMostPlots || mPoints > kMostPoints)) {
        mPoints -= mPlots.back().plot->Size();
        mPlots.pop_back();
        // The last row goes with the last entry, so rows stay matched to indexes.
        mList->Delete(mList->GetCount() - 1);
        ++mDropped;
    }
    // Wide enough for the labels, within reason.
    const int width = std::min(kListMaxWidth, mList->GetTextExtent(label).x + 32);
    if (width > mList->GetMinSize().x) {
        mList->SetMinSize(wxSize(width, -1));
        mList->GetParent()->Layout();
    }
    UpdateHeading();
    // The new plot is selected even when another one was being looked at.
    ShowPlot(0);
}

void PlotWindow::Present() {
    if (!IsShown()) {
        ShowWithoutActivating();
    } else if (IsIconized()) {
        // A window already shown and not iconized is left as it is.
        Iconize(false);
    }
}

const std::shared_ptr<const PlotData>& PlotWindow::GetPlot(size_t newestFirst) const {
    // at() throws std::out_of_range for an index past the end.
    return mPlots.at(newestFirst).plot;
}

int PlotWindow::GetShown() const {
    // The list's selection decides which plot is shown; wxNOT_FOUND (-1) means none.
    return mList->GetSelection();
}

void PlotWindow::ShowPlot(int newestFirst) {
    // Any index outside mPlots, including wxNOT_FOUND from OnSelectPlot, clears both the selection
    // and the view.
    if (newestFirst < 0 || static_cast<size_t>(newestFirst) >= mPlots.size()) {
        mList->SetSelection(wxNOT_FOUND);
        mView->SetPlot(nullptr);
    } else {
        mList->SetSelection(newestFirst);
        mView->SetPlot(mPlots[newestFirst].plot);
    }
    const wxString issues = GetShown() >= 0 ? DescribeIssues(*mPlots[GetShown()].plot) : "";
    // Relabels and lays out only on a change, so a run of plots without issues costs no layout.
    if (mNoticeText != issues || mNotice->IsShown() != !issues.empty()) {
        mNoticeText = issues;
        mNotice->SetLabel(issues);
        mNotice->Show(!issues.empty());
        // Wrapped to the width there is; the sizer then gives it the lines it needs.
        mNotice->Wrap(NoticeWidth());
        mNotice->GetParent()->Layout();
    }
    UpdateStatus();
}

int PlotWindow::NoticeWidth() const {
    // The client width less the list and the margins: the view's width once laid out.
    return std::max(200, GetClientSize().x - mList->GetSize().x - 24);
}

wxString PlotWindow::GetNotice() const {
    return mNoticeText;
}

wxString PlotWindow::DescribeIssues(const PlotData& plot) {
    wxString text;
    for (const PlotIssue& issue : plot.issues) {
        if (!text.empty()) {
            text += ' ';
        }
        text += IssueText(issue, plot.announced);
    }
    return text;
}

wxString PlotWindow::ListLabel(const Entry& entry) const {
    const PlotData& plot = *entry.plot;
    // Example: "Plot 3: 441 points, 0 to 0.01 s".
    wxString label =
        plot.Size() == 0
            ? wxString::Format(_("Plot %d: no points"), entry.number)
            : wxString::Format(_("Plot %d: %zu points, %s to %s s"), entry.number, plot.Size(),
                               Number(plot.ShownStart()), Number(plot.ShownEnd()));
    if (!plot.issues.empty()) {
        // Marks any plot whose file had an issue.
        label += _(" (!)");
    }
    return label;
}

void PlotWindow::UpdateHeading() {
    wxString heading = _("Plots of this run, newest first");
    if (mDropped > 0) {
        heading = wxString::Format(
            wxPLURAL("Plots of this run, newest first (%zu older one not kept)",
                     "Plots of this run, newest first (%zu older ones not kept)", mDropped),
            mDropped);
    }
    // The label and the list's accessible name change together, and only when the text differs.
    if (mListLabel->GetLabel() != heading) {
        mListLabel->SetLabel(heading);
        SetAccessibleName(mList, heading);
    }
}

void PlotWindow::UpdateStatus() {
    // The toolkit's status bar repaints at once on each change: a script plotting in a loop, or
    // a mouse moving fast, gets the line once per turn of the event loop instead.
    if (mStatusPending) {
        return;
    }
    mStatusPending = true;
    // ShowStatus reads the shown plot and point when it runs, not when it was asked for.
    CallAfter(&PlotWindow::ShowStatus);
}

void PlotWindow::ShowStatus() {
    // Cleared first, so a call to UpdateStatus made from here on queues a new update.
    mStatusPending = false;
    const int shown = GetShown();
    wxString text;
    if (shown < 0) {
        // Plots listed but none selected gives an empty line.
        text = mPlots.empty() ? _("This run has made no plot yet.") : wxString();
        SetTitleIfChanged(_("Kettova - Plot"));
    } else {
        const long point = mView->GetPoint();
        text = wxString::Format(_("Plot %d: %s"), mPlots[shown].number,
                                point >= 0 ? mView->DescribePoint(point) : mView->GetDescription());
        SetTitleIfChanged(wxString::Format(_("Kettova - Plot %d"), mPlots[shown].number));
    }
    // Set and announced only when the text changed, so an unchanged status is not read out again.
    if (GetStatusBar() && GetStatusBar()->GetStatusText() != text) {
        SetStatusText(text);
        ShowAccessibleStatus(GetStatusBar(), text, text);
    }
}

void PlotWindow::SetTitleIfChanged(const wxString& title) {
    if (GetTitle() != title) {
        SetTitle(title);
    }
}

void PlotWindow::OnCloseWindow(wxCloseEvent& event) {
    // Only a close that cannot be vetoed destroys the window; any other close hides it.
    if (event.CanVeto()) {
        // Reused by the next plot; the plots stay until the next run.
        Hide();
        event.Veto();
        return;
    }
    Destroy();
}

void PlotWindow::OnCloseCommand(wxCommandEvent&) {
    Close();
}

void PlotWindow::OnSelectPlot(wxCommandEvent&) {
    // The selection may be wxNOT_FOUND, which ShowPlot handles.
    ShowPlot(mList->GetSelection());
}

void PlotWindow::OnPlotPoint(wxCommandEvent&) {
    UpdateStatus();
}

void PlotWindow::OnMove(wxMoveEvent& event) {
    event.Skip();
    // A maximized or iconized place must not overwrite the normal one that is saved.
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetPosition(GetPosition());
    }
}

void PlotWindow::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetSize(event.GetSize());
    }
    if (mNotice && !mNoticeText.empty()) {
        // The label is reset to the unwrapped text first, so the new wrap does not keep the old
        // line breaks.
        mNotice->SetLabel(mNoticeText);
        mNotice->Wrap(NoticeWidth());
    }
}
