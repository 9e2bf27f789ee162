// Select Font on the focused pane, and the about box.
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "files/AboutInfo.h"

// Only the script editor and the output view have a font of their own; with focus anywhere else no
// dialog opens.
void Kettova::OnSelectFont(wxCommandEvent&) {
    wxWindow* focus = wxWindow::FindFocus();
    NyqTextCtrl* pane = nullptr;
    wxFont* paneFont = nullptr;
    if (focus == mScriptEditor) {
        pane = mScriptEditor;
        paneFont = &mScriptFont;
    } else if (focus == mOutputView) {
        pane = mOutputView;
        paneFont = &mOutputFont;
    } else {
        return;
    }

    wxFontData data;
    data.SetInitialFont(*paneFont);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const wxFont chosen = dialog.GetFontData().GetChosenFont();
    // A cancelled dialog or an invalid font leaves the pane and its stored font unchanged.
    if (!chosen.IsOk()) {
        return;
    }
    // The font only: colours already on the text (the paren highlight) stay.
    wxTextAttr attr;
    attr.SetFont(chosen);
    *paneFont = chosen;
    // The default style covers text added later; SetStyle over 0 to the last position restyles the
    // text already there.
    pane->SetDefaultStyle(attr);
    pane->SetStyle(0, pane->GetLastPosition(), attr);
    pane->Refresh();
}

// __DATE__ pads a day below ten with a space ("Mmm dd yyyy" with dd space-filled). Splitting in
// wxTOKEN_STRTOK mode yields no empty tokens, so the doubled space collapses to one.
wxString BuildDateText(const char* compilerDate) {
    wxString text;
    wxStringTokenizer parts(wxString::FromAscii(compilerDate), " ", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += parts.GetNextToken();
    }
    return text;
}

wxAboutDialogInfo KettovaAboutInfo() {
    const wxString built = BuildDateText(__DATE__);
    wxAboutDialogInfo info;
    info.AddArtist(_("The Sonavel artwork team (logo)"));
    info.AddArtist(_("Tango Icon Gallery (toolbar icons)"));
    info.AddDeveloper(_("The Kettova developers"));
    info.SetCopyright(
        wxString::Format(_("Copyright (C) %s The Kettova developers"), built.AfterLast(' ')));
    info.SetDescription(
        _("External Sonavel module which provides a simple IDE for writing effects."));
    info.SetName(_("Kettova"));
    // The build date stands as the version.
    info.SetVersion(built);
    return info;
}

void Kettova::OnShowAbout(wxCommandEvent&) {
    wxAboutBox(KettovaAboutInfo());
}
