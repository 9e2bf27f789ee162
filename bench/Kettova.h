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

#include "bench/CommandIds.h"
#include "host/text/TextDecoding.h"

class HelpState;
class NyqTextCtrl;
class NyquistEffect;
class RecoveryStore;
class RecoveryTimer;
class ShuttleGui;
class wxSplitterWindow;
class wxInfoBar;
class wxStaticBox;
class wxTimerEvent;
class wxUpdateUIEvent;
class WorkbenchStatusBar;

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
    // Reads mScriptFile into the editor with its format; on failure nothing changes and
    // `reason` says why.
    bool LoadScriptFile(wxString* reason = nullptr);
    // Start-up's load: a failure is told in the notice line.
    void LoadLastScriptFile();
    // Whether Save may write mScriptFile: the editor's text came from it (loaded, reverted,
    // saved there, chosen in Save As, recovered from its copy).
    bool EditorHoldsNamedFile() const;
    // Writes the editor's text to `path` in mScriptFormat (asking when Latin-1 cannot hold
    // it); says why when it fails.
    bool SaveScriptTo(const wxString& path);
    // The one-line notice above the panes (how a file was read, a last file not loaded).
    void ShowFileNotice(const wxString& text);
    void DismissFileNotice();
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnFileRevert(wxCommandEvent& event);
    void OnToggleAutoLoad(wxCommandEvent& event);
    void OnCloseCommand(wxCommandEvent& event);

    // ---- crash recovery (files/Recovery.cpp) ----
    // Construction's last step: makes the store and offers copies left by a crash.
    void StartRecovery();
    // The destructor's: a clean end removes the copy.
    void FinishRecovery();
    // Each change of the script's text; the copy follows a few seconds later.
    void ScheduleRecoveryCopy();
    void WriteRecoveryCopy();
    void RemoveRecoveryCopy();
    void OfferRecoveryCopies();

    // ---- find (files/Find.cpp) ----
    void OnFindCommand(wxCommandEvent& event);
    void OnFindDialogEvent(wxFindDialogEvent& event);

    // ---- font and about (files/FontAndAbout.cpp) ----
    void OnSelectFont(wxCommandEvent& event);
    void OnShowAbout(wxCommandEvent& event);

    // ---- running scripts (run/RunScript.cpp; the output view's bound: run/OutputLog.cpp) ----
    void OnRunGo(wxCommandEvent& event);
    void OnRunStop(wxCommandEvent& event);
    void OnUpdateRunItems(wxUpdateUIEvent& event);
    // Asks the run in progress, if any, to end; OnRunGo returns soon after.
    void StopRun();

    // ---- status bar: the hint's field, the caret's line and column (bench/StatusBar.cpp) ----
    void BuildStatusBar();
    // Shows where the caret of the script editor is, and the hint there (help/).
    void OnUpdateCaretStatus(wxUpdateUIEvent& event);
    // Edit > Go to > Line... (bench/Commands.cpp).
    void OnGoToLine(wxCommandEvent& event);

    // ---- help while writing: signature hint, F1, completion (help/) ----
    // help/SignatureHint.cpp: the knowledge read at first need, the hint at the caret.
    void StartHelp();
    void FinishHelp();
    // Each change of the script's text.
    void NoteScriptChanged();
    void UpdateSignatureHint();
    // A short message in the hint's field, announced.
    void TellInHintField(const wxString& message);
    void OnReferenceWait(wxTimerEvent& event);
    void OnDefinitionsPause(wxTimerEvent& event);
    // help/HelpCommands.cpp: Help > Nyquist Reference (F1).
    void OnHelpReference(wxCommandEvent& event);
    void OnUpdateHelpReference(wxUpdateUIEvent& event);
    // help/Completion.cpp: the list of names at the caret.
    void OnCompleteName(wxCommandEvent& event);
    void OpenCompletion(bool automatic);
    void RefreshCompletion();
    void OnCompletionPause(wxTimerEvent& event);
    void OnCompletionChosen(wxCommandEvent& event);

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
    // ---- members of the files (files/) ----
    // How the script's file stores its text; Save writes it back the same way.
    TextFormat mScriptFormat;
    bool mEditorHoldsFile;
    wxInfoBar* mFileNotice;
    wxString mFileNoticeText;
    RecoveryStore* mRecoveryStore;
    RecoveryTimer* mRecoveryTimer;
    // Lines dropped so far from the top of the output view, which keeps only the latest
    // (run/OutputLog.cpp).
    long mOutputLinesDropped;
    // ---- members of the status bar and of the help (bench/StatusBar.cpp, help/) ----
    WorkbenchStatusBar* mStatusBar;
    long mStatusCaret;
    HelpState* mHelp;

    wxDECLARE_EVENT_TABLE();
};
