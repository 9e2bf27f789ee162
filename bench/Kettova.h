// Kettova: the workbench window, a top-level frame holding the script editor and the output
// view, with the menus, the toolbar and every command that acts on them.
#pragma once

#include <functional>

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/fdrepdlg.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include "bench/CommandIds.h"
#include "editor/TrackedRanges.h"
#include "host/text/TextDecoding.h"

class HelpState;
class NyqTextCtrl;
struct FileStamp;
struct FindRequest;
class NyquistEffect;
class PlotWindow;
struct PlotData;
class RecoveryStore;
class RecoveryTimer;
class RunAdditions;
struct ChunkPlan;
class ShuttleGui;
class wxSplitterWindow;
class wxInfoBar;
class wxMenu;
class wxStaticBox;
class wxTimerEvent;
class wxUpdateUIEvent;
class wxActivateEvent;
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
    // it); says why when it fails. `overwriting`: `path` is mScriptFile, and another program's
    // change to it is asked about first (overwrite, save as, cancel).
    bool SaveScriptTo(const wxString& path, bool overwriting = false);
    // The Save As dialog, then the save.
    bool SaveScriptAs();
    // The one-line notice above the panes (how a file was read, a last file not loaded);
    // `reload` puts a Reload button beside it.
    void ShowFileNotice(const wxString& text, bool reload = false);
    void DismissFileNotice();
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnFileRevert(wxCommandEvent& event);
    void OnToggleAutoLoad(wxCommandEvent& event);
    void OnCloseCommand(wxCommandEvent& event);

    // ---- File > Open Recent (files/ScriptFiles.cpp; the list: files/RecentFiles.h) ----
    // Puts `path` first in the list; ForgetRecentFile takes it out.
    void NoteRecentFile(const wxString& path);
    void ForgetRecentFile(const wxString& path);
    void FillRecentMenu();
    void OnOpenRecent(wxCommandEvent& event);

    // ---- another program's changes to the script's file (files/ScriptFiles.cpp) ----
    enum class OverwriteAnswer { Write, SaveAs, Cancel };
    // Remembers what the file held as the editor read or wrote it.
    void KeepDiskStamp(const FileStamp& stamp);
    // When the window gets the focus: a file changed on disk is told in the notice line with
    // Reload (an unmodified editor reads it again at once), one gone or unreadable too.
    void OnActivate(wxActivateEvent& event);
    void CheckScriptFile();
    // Save's question before it writes over a file another program changed; asked again when
    // the file changes while the question is open.
    OverwriteAnswer AskBeforeOverwriting();
    void OnFileReload(wxCommandEvent& event);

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

    // ---- find and replace (files/Find.cpp) ----
    void OnFindCommand(wxCommandEvent& event);
    void OnReplaceCommand(wxCommandEvent& event);
    // Opens the dialog over the focused pane, in its replace form only over the script.
    void OpenFindDialog(bool replace);
    void OnFindDialogEvent(wxFindDialogEvent& event);
    void ReplaceAllIn(NyqTextCtrl* target, const FindRequest& request, const wxString& with);

    // ---- font and about (files/FontAndAbout.cpp) ----
    void OnSelectFont(wxCommandEvent& event);
    void OnShowAbout(wxCommandEvent& event);

    // ---- running scripts (run/RunScript.cpp; the output view's bound: run/OutputLog.cpp) ----
    void OnRunGo(wxCommandEvent& event);
    void OnRunStop(wxCommandEvent& event);
    void OnUpdateRunItems(wxUpdateUIEvent& event);
    // Asks the run in progress, if any, to end; OnRunGo returns soon after.
    void StopRun();
    // What each feature adds to a run of the script (run/RunAdditions.h).
    void AddRunParts(RunAdditions& additions);
    // A run through the host's Nyquist effect with Kettova's additions, which `build` adds and
    // turns into the command (false and `why` when it cannot); `cannot` says why not in the
    // output view. Go and Evaluate both run this way.
    using RunBuilder =
        std::function<bool(RunAdditions& additions, std::string* command, std::string* why)>;
    void RunWithAdditions(const RunBuilder& build,
                          const std::function<void(const std::string& why)>& cannot);

    // ---- evaluating one piece of the script (run/RunEvaluate.cpp) ----
    // Run > Evaluate: the selection, or the form at the caret, after the definitions before it.
    void OnRunEvaluate(wxCommandEvent& event);
    // The part of an evaluation's run that shows its value.
    void AddEvaluatePart(RunAdditions& additions);
    // Run > Whole Value...: the last evaluation's value, not shortened.
    void OnShowValue(wxCommandEvent& event);
    void OnUpdateEvaluateItems(wxUpdateUIEvent& event);
    // Ctrl+Enter in the script editor, which would take it for a line break first.
    void OnEvaluateKey(wxKeyEvent& event);

    // ---- where the last run went wrong (run/ErrorLocations.cpp) ----
    // Go's check that the script reads whole; false (and the problem shown) when it does not.
    bool CheckBalanceBeforeRun();
    // The part of a run that learns where it failed, and shows it when it has ended; `plan`:
    // how the copy the run reads maps to the script, when it is not the whole script.
    void AddErrorPart(RunAdditions& additions, const ChunkPlan* plan = nullptr);
    void ForgetErrors();
    // Adds `text` as lines of the output view that choose location `walk`; the output view's
    // error line `errorLine` (-1: none) chooses the first.
    void AddErrorLines(const std::vector<wxString>& lines, long errorLine);
    // Selects location `walk` in the script and scrolls there; its line in the output too.
    void ShowError(size_t walk);
    // The next location still in the script after the one shown last (`step` +1 or -1,
    // wrapping); -1 if none is left.
    long NextError(int step) const;
    void OnNextError(wxCommandEvent& event);
    void OnPreviousError(wxCommandEvent& event);
    void OnUpdateErrorItems(wxUpdateUIEvent& event);
    void OnOutputLineChosen(wxCommandEvent& event);
    // ---- plots (bench/plot/Plots.cpp; the window: bench/plot/PlotWindow.h) ----
    // A run begins: the plots of the last one go.
    void ClearPlots();
    // A plot the running script made: listed first in the Plot window, which opens without
    // taking the keyboard focus, so that typing goes on.
    void ShowPlot(std::shared_ptr<const PlotData> plot);
    // View > Plots: the Plot window, shown and given the focus.
    void OnShowPlots(wxCommandEvent& event);

    // ---- status bar: the hint's field, the caret's line and column (bench/StatusBar.cpp) ----
    void BuildStatusBar();
    // Shows where the caret of the script editor is, and the hint there (help/).
    void OnUpdateCaretStatus(wxUpdateUIEvent& event);
    // Edit > Go to > Line... (bench/Commands.cpp).
    void OnGoToLine(wxCommandEvent& event);
    // Edit > Comment Lines: the lines the selection touches, or the caret's (bench/Commands.cpp).
    void OnCommentLines(wxCommandEvent& event);
    void OnUpdateCommentLines(wxUpdateUIEvent& event);
    void OnCharHook(wxKeyEvent& event);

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

    // ---- indentation (bench/IndentCommands.cpp; editor/LispIndent.h) ----
    void OnReindent(wxCommandEvent& event);
    void OnReindentAll(wxCommandEvent& event);
    void OnAutoIndent(wxCommandEvent& event);
    void OnUpdateIndentItems(wxUpdateUIEvent& event);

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
    // What the script's file held when the editor last read or wrote it (shared: the pointer
    // deletes it as files/ made it, where the window's own code does not know the type).
    std::shared_ptr<FileStamp> mDiskStamp;
    bool mDiskNotice;               // the notice line tells of the file on disk
    bool mCheckingDisk;             // a save or a look at the file is under way
    wxMenu* mRecentMenu = nullptr;  // File > Open Recent
    RecoveryStore* mRecoveryStore;
    RecoveryTimer* mRecoveryTimer;
    // Lines dropped so far from the top of the output view, which keeps only the latest
    // (run/OutputLog.cpp).
    long mOutputLinesDropped;
    // ---- members of the errors of the last run (run/ErrorLocations.cpp) ----
    // Stretches of the script that follow its edits: during a run the forms it may stop at,
    // after it the locations of its error, innermost first (the walk of F4).
    TrackedRanges mErrorRanges;
    struct ErrorLink {
        long line;      // of the output view, lines dropped from its top counted in
        wxString text;  // the line, so that a view cleared meanwhile links nothing
        size_t walk;    // the location it chooses
    };
    std::vector<ErrorLink> mErrorLinks;
    size_t mErrorCount;         // the locations: the first of mErrorRanges (none during a run)
    size_t mErrorShown;         // the location shown last
    unsigned mErrorGeneration;  // counts runs, so that a run that ends late shows nothing
    // ---- members of the plots (bench/plot/) ----
    // Made on the first plot; a child of this window, destroyed with it.
    PlotWindow* mPlotWindow;
    // ---- members of evaluation (run/RunEvaluate.cpp) ----
    wxString mLastValue;  // the last value shown, whole (as far as it was printed)
    // ---- members of the status bar and of the help (bench/StatusBar.cpp, help/) ----
    WorkbenchStatusBar* mStatusBar;
    long mStatusCaret;
    HelpState* mHelp;

    wxDECLARE_EVENT_TABLE();
};
