// Construction, destruction and the settings of the workbench window.
#include "bench/Kettova.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "bench/Settings.h"
#include "bench/plot/PlotWindow.h"
#include "editor/NyqTextCtrl.h"
#include "host/ShuttleGui.h"

namespace {

// A sash position from the settings file beyond any screen is not handed to the toolkit.
constexpr long kMaxCoordinate = 32000;

}  // namespace

// Every pointer starts null and the settings are read into fields before any pane exists, so the
// saved wrap, split, script-shown and icon choices are already in place when BuildPanes and the
// toolbar code run.
Kettova::Kettova()
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, kWindowName),
      mScriptGroup(nullptr),
      mOutputGroup(nullptr),
      mScriptEditor(nullptr),
      mOutputView(nullptr),
      mPaneSplitter(nullptr),
      mFindDialog(nullptr),
      mFindTarget(nullptr),
      mRunEffect(nullptr),
      mSplitOrientation(0),
      mScriptShown(true),
      mUseLargeIcons(false),
      mIsRunning(false),
      mAutoLoadLast(false),
      mWrapLines(true),
      mRestoredRect(0, 0, 0, 0),
      mEditorHoldsFile(false),
      mFileNotice(nullptr),
      mDiskNotice(false),
      mCheckingDisk(false),
      mRecoveryStore(nullptr),
      mRecoveryTimer(nullptr),
      mOutputLinesDropped(0),
      mErrorCount(0),
      mErrorShown(0),
      mErrorGeneration(0),
      mPlotWindow(nullptr),
      mStatusBar(nullptr),
      mStatusCaret(-1),
      mHelp(nullptr) {
    // An empty saved path gives an empty mScriptFile, which is what keeps the auto-load below from
    // running.
    mScriptFile = wxFileName(Read(settings::Path));
    mAutoLoadLast = Read(settings::AutoLoad);
    mWrapLines = Read(settings::AutoWrap);
    mUseLargeIcons = Read(settings::LargeIcons);
    mSplitOrientation = static_cast<int>(Read(settings::SplitMode));
    mScriptShown = Read(settings::ShowScript);

    // GTK has no icon resources; the host offers its icon through the art provider.
    const wxIcon logo = wxArtProvider::GetIcon("SonavelLogo", wxART_OTHER, wxDefaultSize);
    if (logo.IsOk()) {
        SetIcon(logo);
    }

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    // BuildPanes must create mScriptEditor, because the next lines dereference it without a null
    // check.
    ShuttleGui S(this, eIsCreating);
    BuildPanes(S);
    // The destructor undoes this with UntrackRanges, so these error ranges stay registered with
    // the editor for the window's whole life.
    mScriptEditor->TrackRanges(&mErrorRanges);
    mScriptEditor->SetAutoIndent(Read(settings::AutoIndent));
    // The Auto Indent check item reads the editor's AutoIndent, so the menu is built only after
    // the editor exists and its saved setting has been applied.
    BuildMenuBar();
    BuildStatusBar();
    StartHelp();
    // The toolbar's Fit sets the window's real size, and the sash is placed only after that.
    // Placed earlier, a squeezed splitter would clamp it.
    RecreateToolbar(mUseLargeIcons);

    if (!Read(settings::WindowPlace, this)) {
        Centre(wxBOTH);
    }

    // The destructor saves 0 when the panes are not split, and 0 leaves the splitter's own
    // position. A saved 50000 is passed on as 32000.
    const long sash = Read(settings::SplitX);
    if (sash > 0 && mPaneSplitter) {
        mPaneSplitter->SetSashPosition(static_cast<int>(std::min<long>(sash, kMaxCoordinate)),
                                       true);
    }

    ApplyFonts();

    // Auto-load runs only when it is switched on and a path was saved.
    if (mAutoLoadLast && !mScriptFile.GetFullPath().empty()) {
        LoadLastScriptFile();
    }
    UpdateTitle();
    StartRecovery();
}

// The fonts are kept in members so the destructor can save them. The null checks allow a call
// before the panes exist.
void Kettova::ApplyFonts() {
    mScriptFont = Read(settings::ScriptFont);
    wxTextAttr attr;
    attr.SetFont(mScriptFont);
    if (mScriptEditor) {
        mScriptEditor->SetDefaultStyle(attr);
    }
    mOutputFont = Read(settings::OutputFont);
    attr.SetFont(mOutputFont);
    if (mOutputView) {
        mOutputView->SetDefaultStyle(attr);
    }
}

// Help and recovery are finished before the settings are written. The restored rectangle is saved
// instead of the live geometry, so a maximised or iconised window still stores its normal place.
Kettova::~Kettova() {
    FinishHelp();
    FinishRecovery();
    mScriptEditor->UntrackRanges(&mErrorRanges);
    Write(settings::WindowPlace, *this, mRestoredRect);
    Write(settings::AutoLoad, mAutoLoadLast);
    Write(settings::AutoWrap, mWrapLines);
    Write(settings::ScriptFont, mScriptFont);
    Write(settings::OutputFont, mOutputFont);
    Write(settings::LargeIcons, mUseLargeIcons);
    // An unsplit splitter saves 0 for both position and mode, which the constructor then skips.
    const bool split = mPaneSplitter && mPaneSplitter->IsSplit();
    Write(settings::SplitX, split ? mPaneSplitter->GetSashPosition() : 0);
    Write(settings::SplitMode, split ? mPaneSplitter->GetSplitMode() : 0);
    // A pane counts as shown when its parent window is shown, since hiding a pane hides its
    // container.
    Write(settings::ShowScript, mScriptEditor && mScriptEditor->GetParent()->IsShown());
    Write(settings::ShowOutput, mOutputView && mOutputView->GetParent()->IsShown());
}

void Kettova::ShowFromMenu() {
    Show(true);
}

// Once Validate agrees, closing only hides the frame, which stays alive for ShowFromMenu. If
// Validate refuses, the close is vetoed where the event allows it.
void Kettova::OnCloseWindow(wxCloseEvent& event) {
    if (Validate()) {
        // A run must not go on unseen: with the window hidden, nothing could stop it, and the
        // host's windows would stay disabled by it.
        StopRun();
        if (mPlotWindow) {
            mPlotWindow->Hide();
        }
        Show(false);
        return;
    }
    if (event.CanVeto()) {
        event.Veto();
    }
}

// Skip lets the default handling go on. Positions are recorded only in the normal state, so
// mRestoredRect keeps the unmaximised place.
void Kettova::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetPosition(event.GetPosition());
    }
}

// Same rule as OnMove, for the size half of mRestoredRect.
void Kettova::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetSize(event.GetSize());
    }
}
