// Kettova: the workbench window, a top-level frame holding the script editor and the output
// view, with the menus, the toolbar and every command that acts on them.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/fdrepdlg.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include "CommandIds.h"

class NyqTextCtrl;
class NyquistEffect;
class ShuttleGui;
class wxSplitterWindow;
class wxStaticBox;
class wxUpdateUIEvent;

class Kettova final : public wxFrame {
public:
    // Window names: the host program finds the window and its panes by these (app/Demo.h),
    // since it knows nothing of the module's ids.
    static constexpr const char kWindowName[] = "kettova";
    static constexpr const char kScriptEditorName[] = "script";
    static constexpr const char kOutputViewName[] = "output";

    Kettova();
    ~Kettova() override;

    // Shows the window from the host's menu item; no raising, no focus change.
    void ShowFromMenu();

    // The unsaved-changes question; true lets the caller go on (files/ScriptFiles.cpp).
    bool Validate() override;

private:
    // Tests look inside through a probe of their own.
    friend class KettovaProbe;

    // ---- window: construction, settings, geometry (bench/Kettova.cpp) ----
    void ApplyFonts();
    void OnCloseWindow(wxCloseEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnSize(wxSizeEvent& event);

    // ---- panes and view modes (bench/Panes.cpp) ----
    void BuildPanes(ShuttleGui& S);
    long ScriptEditorStyle() const;
    void SplitPanes(int mode);
    void ShowPane(wxWindow* pane, bool show);
    void OnAutoWrap(wxCommandEvent& event);
    void OnSplitVertically(wxCommandEvent& event);
    void OnSplitHorizontally(wxCommandEvent& event);
    void OnShowScript(wxCommandEvent& event);
    void OnShowOutput(wxCommandEvent& event);

    // ---- menus and toolbar (bench/MenuBar.cpp) ----
    void BuildMenuBar();
    void RecreateToolbar(bool large);
    void OnSmallIcons(wxCommandEvent& event);
    void OnLargeIcons(wxCommandEvent& event);

    // ---- edit commands and update rules (bench/Commands.cpp) ----
    NyqTextCtrl* EditTarget() const;
    void OnEditUndo(wxCommandEvent& event);
    void OnEditRedo(wxCommandEvent& event);
    void OnEditCut(wxCommandEvent& event);
    void OnEditCopy(wxCommandEvent& event);
    void OnEditPaste(wxCommandEvent& event);
    void OnEditClear(wxCommandEvent& event);
    void OnEditSelectAll(wxCommandEvent& event);
    void OnScriptTextChanged(wxCommandEvent& event);
    void OnMatchingParen(wxCommandEvent& event);
    void OnTopSexpr(wxCommandEvent& event);
    void OnHigherSexpr(wxCommandEvent& event);
    void OnPreviousSexpr(wxCommandEvent& event);
    void OnNextSexpr(wxCommandEvent& event);
    void OnUpdateFileItems(wxUpdateUIEvent& event);
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnUpdateRedo(wxUpdateUIEvent& event);
    void OnUpdateCut(wxUpdateUIEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateClear(wxUpdateUIEvent& event);
    void OnUpdateViewItems(wxUpdateUIEvent& event);
    void MarkFocusedPane(wxStaticBox* group, const wxString& label, wxWindow* control,
                         wxStaticBox* other, const wxString& otherLabel);
    void OnUpdateScriptPane(wxUpdateUIEvent& event);
    void OnUpdateOutputPane(wxUpdateUIEvent& event);

    // ---- script files (files/ScriptFiles.cpp) ----
    void UpdateTitle();
    void LoadScriptFile();
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnFileRevert(wxCommandEvent& event);
    void OnToggleAutoLoad(wxCommandEvent& event);
    void OnCloseCommand(wxCommandEvent& event);

    // ---- find (files/Find.cpp) ----
    void OnFindCommand(wxCommandEvent& event);
    void OnFindDialogEvent(wxFindDialogEvent& event);

    // ---- font and about (files/FontAndAbout.cpp) ----
    void OnSelectFont(wxCommandEvent& event);
    void OnShowAbout(wxCommandEvent& event);

    // ---- running scripts (run/RunScript.cpp) ----
    void OnRunGo(wxCommandEvent& event);
    void OnRunStop(wxCommandEvent& event);
    void OnUpdateRunItems(wxUpdateUIEvent& event);

    // ---- members ----
    wxStaticBox* mScriptGroup;
    wxStaticBox* mOutputGroup;
    NyqTextCtrl* mScriptEditor;
    NyqTextCtrl* mOutputView;
    wxSplitterWindow* mPaneSplitter;
    wxFindReplaceDialog* mFindDialog;
    wxFindReplaceData mFindSettings;
    NyqTextCtrl* mFindTarget;
    NyquistEffect* mRunEffect;
    wxFont mScriptFont;
    wxFont mOutputFont;
    std::vector<wxBitmap> mToolBitmaps;  // one per tool (bench/ToolImages.cpp)
    int mSplitOrientation;
    bool mScriptShown;
    bool mUseLargeIcons;
    bool mIsRunning;
    wxFileName mScriptFile;
    bool mAutoLoadLast;
    bool mWrapLines;
    wxRect mRestoredRect;

    wxDECLARE_EVENT_TABLE();
};
