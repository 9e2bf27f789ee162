// PlotWindow: the workbench's Plot window. It holds every plot the current run has made, newest
// first in a list, and draws the one chosen; the status line reads out the point under the
// mouse. One window, reused from run to run; closing it only hides it.
#pragma once

#include <memory>
#include <vector>

#include <wx/frame.h>

#include "bench/plot/PlotData.h"

class PlotView;
class wxListBox;
class wxStaticText;

class PlotWindow final : public wxFrame {
  public:
    static constexpr const char kWindowName[] = "plots";
    // The most plots of one run kept, and the most points of all of them together: a script
    // plotting in a loop must not fill the memory. The oldest go first.
    static constexpr size_t kMostPlots = 100;
    static constexpr size_t kMostPoints = 4000000;

    // A window of the workbench `owner`, kept above it, hidden until Present().
    explicit PlotWindow(wxWindow* owner);
    // Writes where the window is.
    ~PlotWindow() override;

    // A new run: no plots.
    void Clear();
    // A plot of the run: listed first and shown.
    void AddPlot(std::shared_ptr<const PlotData> plot);
    // Opens the window, or brings it back from an icon, without taking the keyboard focus.
    void Present();

    // The plots kept, newest first, and the one shown (-1: none).
    size_t GetPlotCount() const { return mPlots.size(); }
    const std::shared_ptr<const PlotData>& GetPlot(size_t newestFirst) const;
    int GetShown() const;
    void ShowPlot(int newestFirst);
    PlotView* GetView() const { return mView; }
    // Plots of this run that were not kept (kMostPlots, kMostPoints).
    size_t GetDropped() const { return mDropped; }
    // The line above the plot that says what was wrong with its file; empty when nothing was.
    wxString GetNotice() const;

    // What was wrong with a plot's file, in a sentence per issue; empty when nothing was.
    static wxString DescribeIssues(const PlotData& plot);

  private:
    struct Entry {
        std::shared_ptr<const PlotData> plot;
        int number;  // counted from the run's first plot
    };

    wxString ListLabel(const Entry& entry) const;
    void UpdateHeading();
    // The status line and the title follow the plot shown and the point read out (soon after:
    // ShowStatus).
    void UpdateStatus();
    void ShowStatus();
    void SetTitleIfChanged(const wxString& title);
    int NoticeWidth() const;
    void OnCloseWindow(wxCloseEvent& event);
    void OnCloseCommand(wxCommandEvent& event);
    void OnSelectPlot(wxCommandEvent& event);
    void OnPlotPoint(wxCommandEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnSize(wxSizeEvent& event);

    std::vector<Entry> mPlots;  // newest first
    size_t mPoints = 0;         // in all of mPlots
    size_t mDropped = 0;
    int mMade = 0;  // plots of this run so far, kept or not
    wxStaticText* mListLabel;
    wxListBox* mList;
    wxStaticText* mNotice;
    wxString mNoticeText;  // unwrapped
    PlotView* mView;
    wxRect mRestoredRect;
    bool mStatusPending = false;

    wxDECLARE_EVENT_TABLE();
};
