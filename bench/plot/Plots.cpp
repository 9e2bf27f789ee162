// The workbench's side of plots: the Plot window made on the first plot, emptied when a run
// begins, and brought up from the View menu.
#include "bench/Kettova.h"
#include "bench/plot/PlotView.h"
#include "bench/plot/PlotWindow.h"

void Kettova::ClearPlots() {
    if (mPlotWindow) {
        mPlotWindow->Clear();
    }
}

void Kettova::ShowPlot(std::shared_ptr<const PlotData> plot) {
    if (!mPlotWindow) {
        mPlotWindow = new PlotWindow(this);
    }
    const bool first = mPlotWindow->GetPlotCount() == 0;
    mPlotWindow->AddPlot(std::move(plot));
    // Opened on a run's first plot; a window the user closed during the run stays closed, and
    // so does the Plot window of a workbench closed while its run was ending.
    if (first && IsShown()) {
        mPlotWindow->Present();
    }
}

void Kettova::OnShowPlots(wxCommandEvent&) {
    if (!mPlotWindow) {
        mPlotWindow = new PlotWindow(this);
    }
    if (mPlotWindow->IsIconized()) {
        mPlotWindow->Iconize(false);
    }
    mPlotWindow->Show();
    mPlotWindow->Raise();
    mPlotWindow->GetView()->SetFocus();
}
