// Construction, destruction and the settings of the workbench window.
#include "Kettova.h"

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "NyqTextCtrl.h"
#include "Settings.h"
#include "ShuttleGui.h"

namespace {

// Geometry comes from a file the user can edit; a value no screen can have is left to the
// toolkit instead of being handed to the window system.
constexpr long kMaxCoordinate = 32000;

int SanePosition(long value) {
    return (value < -kMaxCoordinate || value > kMaxCoordinate) ? -1 : static_cast<int>(value);
}

int SaneExtent(long value) {
    return (value < 1 || value > kMaxCoordinate) ? -1 : static_cast<int>(value);
}

// A stored description that the toolkit cannot turn into a usable font falls back to the
// system font, so that no text control is ever given an invalid font.
wxFont FontFromSetting(const char* key, const wxFont& systemFont) {
    wxFont font = systemFont;
    font.SetNativeFontInfo(ReadText(key, systemFont.GetNativeFontInfoDesc()));
    if (!font.IsOk() || font.GetPointSize() < 1 || font.GetPointSize() > 1000) {
        font = systemFont;
    }
    font.SetEncoding(wxFONTENCODING_SYSTEM);
    return font;
}

}  // namespace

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
      mRestoredRect(0, 0, 0, 0) {
    mScriptFile = wxFileName(ReadText(settings::Path, wxEmptyString));
    mAutoLoadLast = ReadFlag(settings::AutoLoad);
    mWrapLines = ReadFlag(settings::AutoWrap);
    mUseLargeIcons = ReadFlag(settings::LargeIcons);
    mSplitOrientation = static_cast<int>(ReadNumber(settings::SplitMode));
    mScriptShown = ReadFlag(settings::ShowScript);

    // GTK has no icon resources; the host offers its icon through the art provider.
    const wxIcon logo = wxArtProvider::GetIcon("SonavelLogo", wxART_OTHER, wxDefaultSize);
    if (logo.IsOk()) {
        SetIcon(logo);
    }

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    ShuttleGui S(this, eIsCreating);
    BuildPanes(S);
    BuildMenuBar();
    RecreateToolbar(mUseLargeIcons);

    const long x = ReadNumber(settings::WindowX);
    const long y = ReadNumber(settings::WindowY);
    const long width = ReadNumber(settings::WindowWidth);
    const long height = ReadNumber(settings::WindowHeight);
    if (x == -1 && y == -1 && width == -1 && height == -1) {
        Centre(wxBOTH);
    } else {
        SetSize(SanePosition(x), SanePosition(y), SaneExtent(width), SaneExtent(height),
                wxSIZE_AUTO);
    }
    if (ReadFlag(settings::WindowMaximized)) {
        Maximize();
    }

    const long sash = ReadNumber(settings::SplitX);
    if (sash > 0 && mPaneSplitter) {
        mPaneSplitter->SetSashPosition(static_cast<int>(std::min<long>(sash, kMaxCoordinate)),
                                       true);
    }

    ApplyFonts();

    if (mAutoLoadLast && !mScriptFile.GetFullPath().empty()) {
        LoadScriptFile();
    }
    UpdateTitle();
}

void Kettova::ApplyFonts() {
    const wxFont systemFont = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    mScriptFont = FontFromSetting(settings::ScriptFont, systemFont);
    wxTextAttr attr;
    attr.SetFont(mScriptFont);
    if (mScriptEditor) {
        mScriptEditor->SetDefaultStyle(attr);
    }
    mOutputFont = FontFromSetting(settings::OutputFont, systemFont);
    attr.SetFont(mOutputFont);
    if (mOutputView) {
        mOutputView->SetDefaultStyle(attr);
    }
}

Kettova::~Kettova() {
    const bool maximized = IsMaximized();
    WriteFlag(settings::WindowMaximized.key, maximized);
    if (!maximized) {
        const wxRect rect = IsIconized() ? mRestoredRect : GetRect();
        WriteNumber(settings::WindowX.key, rect.x);
        WriteNumber(settings::WindowY.key, rect.y);
        WriteNumber(settings::WindowWidth.key, rect.width);
        WriteNumber(settings::WindowHeight.key, rect.height);
    }
    WriteFlag(settings::AutoLoad.key, mAutoLoadLast);
    WriteFlag(settings::AutoWrap.key, mWrapLines);
    WriteText(settings::ScriptFont, mScriptFont.GetNativeFontInfoDesc());
    WriteText(settings::OutputFont, mOutputFont.GetNativeFontInfoDesc());
    WriteFlag(settings::LargeIcons.key, mUseLargeIcons);
    const bool split = mPaneSplitter && mPaneSplitter->IsSplit();
    WriteNumber(settings::SplitX.key, split ? mPaneSplitter->GetSashPosition() : 0);
    WriteNumber(settings::SplitMode.key, split ? mPaneSplitter->GetSplitMode() : 0);
    WriteFlag(settings::ShowScript.key,
              mScriptEditor && mScriptEditor->GetParent()->IsShown());
    WriteFlag(settings::ShowOutput, mOutputView && mOutputView->GetParent()->IsShown());
}

void Kettova::ShowFromMenu() { Show(true); }

void Kettova::OnCloseWindow(wxCloseEvent& event) {
    if (Validate()) {
        Show(false);
        return;
    }
    if (event.CanVeto()) {
        event.Veto();
    }
}

void Kettova::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetPosition(event.GetPosition());
    }
}

void Kettova::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!IsIconized() && !IsMaximized()) {
        mRestoredRect.SetSize(event.GetSize());
    }
}
