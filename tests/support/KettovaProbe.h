// A look inside the workbench window for tests, and ways to drive it as its menus would.
#pragma once

#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/toolbar.h>

#include "bench/Kettova.h"
#include "bench/WorkbenchStatusBar.h"
#include "bench/plot/PlotWindow.h"
#include "editor/NyqTextCtrl.h"
#include "files/Recovery.h"
#include "help/CompletionList.h"
#include "help/HelpState.h"

class KettovaProbe {
  public:
    explicit KettovaProbe(Kettova* window) : w(window) {}

    NyqTextCtrl* ScriptEditor() const { return w->mScriptEditor; }
    NyqTextCtrl* OutputView() const { return w->mOutputView; }
    wxStaticBox* ScriptGroup() const { return w->mScriptGroup; }
    wxStaticBox* OutputGroup() const { return w->mOutputGroup; }
    wxSplitterWindow* Splitter() const { return w->mPaneSplitter; }
    wxWindow* ScriptPane() const { return w->mScriptEditor->GetParent(); }
    wxWindow* OutputPane() const { return w->mOutputView->GetParent(); }
    int SplitOrientation() const { return w->mSplitOrientation; }
    bool ScriptShown() const { return w->mScriptShown; }
    bool LargeIcons() const { return w->mUseLargeIcons; }
    bool WrapLines() const { return w->mWrapLines; }
    bool AutoLoadLast() const { return w->mAutoLoadLast; }
    bool IsRunning() const { return w->mIsRunning; }
    const wxFileName& ScriptFile() const { return w->mScriptFile; }
    const wxFont& ScriptFont() const { return w->mScriptFont; }
    const wxFont& OutputFont() const { return w->mOutputFont; }
    const wxRect& RestoredRect() const { return w->mRestoredRect; }
    const wxBitmap& ToolBitmap(int i) const { return w->mToolBitmaps[i]; }
    wxFindReplaceDialog* FindDialog() const { return w->mFindDialog; }
    NyqTextCtrl* FindTarget() const { return w->mFindTarget; }
    NyquistEffect* RunEffect() const { return w->mRunEffect; }
    const TextFormat& ScriptFormat() const { return w->mScriptFormat; }
    // The notice line's text; empty when none is shown.
    const wxString& FileNotice() const { return w->mFileNoticeText; }
    // Whether the notice line offers Reload, and pressing it.
    bool NoticeOffersReload() const {
        return w->mFileNotice && w->mFileNotice->IsShown() &&
               w->mFileNotice->HasButtonId(IDM_FILE_RELOAD);
    }
    wxInfoBar* FileNoticeBar() const { return w->mFileNotice; }
    // The window getting the focus, as the toolkit tells it.
    void Activate() const {
        wxActivateEvent event(wxEVT_ACTIVATE, true, w->GetId());
        event.SetEventObject(w);
        w->HandleWindowEvent(event);
    }
    // Writes the recovery copy now, as the timer would, and waits until it is on disk.
    void WriteRecoveryCopyNow() const { w->WriteRecoveryCopy(); }
    // What each change of the script's text costs the recovery, and waiting for its copy.
    void TouchRecovery() const { w->ScheduleRecoveryCopy(); }
    bool FlushRecoveryCopy() const { return w->mRecoveryStore && w->mRecoveryStore->Flush(); }

    // The Plot window (null until the first plot), and what the run side hands the workbench.
    PlotWindow* Plots() const { return w->mPlotWindow; }
    void ShowPlot(std::shared_ptr<const PlotData> plot) const { w->ShowPlot(std::move(plot)); }
    void ClearPlots() const { w->ClearPlots(); }

    // Sends a menu command as choosing the item does; check items carry `checked`.
    void Command(int id, bool checked = false) const {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(w);
        event.SetInt(checked ? 1 : 0);
        w->ProcessWindowEvent(event);
    }

    // Asks the window for the state of `id`, as the toolkit does before showing a menu.
    // Returns whether the update set it enabled (or `fallback` when nothing was set).
    bool Enabled(int id, bool fallback = true) const {
        wxUpdateUIEvent event(id);
        event.SetEventObject(w);
        w->ProcessWindowEvent(event);
        return event.GetSetEnabled() ? event.GetEnabled() : fallback;
    }

    // A full update pass over menus, tools and controls.
    void UpdateAll() const { w->UpdateWindowUI(wxUPDATE_UI_RECURSE); }

    // ---- status bar and help while writing ----
    WorkbenchStatusBar* StatusBar() const { return w->mStatusBar; }
    HelpState* Help() const { return w->mHelp; }
    // The completion list; null until it first opens.
    CompletionList* Completion() const { return w->mHelp ? w->mHelp->list : nullptr; }
    bool CompletionOpen() const { return Completion() && Completion()->IsOpen(); }
    // The menu label an update gives `id` (with its accelerator).
    wxString UpdatedLabel(int id) const {
        wxUpdateUIEvent event(id);
        event.SetEventObject(w);
        w->ProcessWindowEvent(event);
        return event.GetSetText() ? event.GetText() : wxString();
    }

  private:
    Kettova* w;
};
