// Script files: the unsaved-changes question, the title, loading and the file commands.
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "Kettova.h"
#include "NyqTextCtrl.h"
#include "ScriptText.h"
#include "Settings.h"

namespace {

wxString ScriptWildcard() {
    return _("Nyquist scripts (*.ny)|*.ny|Lisp scripts (*.lsp)|*.lsp|All files|*");
}

// SetValue raises the text event that marks the editor modified and rebuilds its paren index;
// a freshly loaded script then counts as unmodified.
void ShowLoaded(NyqTextCtrl* editor, const wxString& text) {
    editor->SetValue(text);
    editor->DiscardEdits();
}

// Open and Revert read the file before anything else changes, so that a file that cannot be
// read is never half-opened: the title, the settings and the editor stay as they were, and the
// next Save cannot write the editor's text over a file the user never saw.
bool ReadOrWarn(const wxString& path, wxString* text, wxWindow* parent) {
    wxString reason;
    if (ReadScriptFile(path, text, &reason)) {
        return true;
    }
    wxMessageBox(wxString::Format(_("The script \"%s\" was not opened: %s."), path, reason),
                 _("Warning"), wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

// The old file stays whole until the new text is safely on the disk; on failure the user is
// told and the editor stays modified.
bool SaveOrWarn(NyqTextCtrl* editor, const wxString& path, wxWindow* parent) {
    if (WriteScriptFile(path, editor->GetValue())) {
        editor->DiscardEdits();
        return true;
    }
    wxMessageBox(_("Script was not saved."), _("Warning"), wxICON_EXCLAMATION, parent);
    return false;
}

}  // namespace

bool Kettova::Validate() {
    if (mScriptEditor->GetLastPosition() == 0) {
        return true;
    }
    if (!mScriptEditor->IsModified()) {
        return true;
    }
    const int answer = wxMessageBox(_("Code has been modified.  Are you sure?"), _("Warning"),
                                    wxYES_NO | wxICON_QUESTION, this);
    return answer != wxNO;
}

void Kettova::UpdateTitle() {
    const wxString name =
        mScriptFile.GetFullName().empty() ? _("Untitled") : mScriptFile.GetFullName();
    SetTitle(_("Kettova - ") + name);
}

// At start-up a file that cannot be read leaves the editor empty without a word: the window
// is not even shown yet.
void Kettova::LoadScriptFile() {
    if (mScriptFile.GetFullName().empty()) {
        return;
    }
    wxString text;
    if (ReadScriptFile(mScriptFile.GetFullPath(), &text)) {
        ShowLoaded(mScriptEditor, text);
    }
}

void Kettova::OnFileNew(wxCommandEvent&) {
    if (!Validate()) {
        return;
    }
    // The folder stays: it is where the next Open dialog starts.
    mScriptFile.SetFullName(wxEmptyString);
    // One text change however long the history, which starts afresh: nothing to undo.
    mScriptEditor->SetValue(wxEmptyString);
    mScriptEditor->DiscardEdits();
    UpdateTitle();
}

void Kettova::OnFileOpen(wxCommandEvent&) {
    if (mScriptEditor->IsModified() && !Validate()) {
        return;
    }
    wxFileDialog dialog(this, _("Load Nyquist script"), mScriptFile.GetPath(wxPATH_GET_VOLUME),
                        wxEmptyString, ScriptWildcard(), wxFD_OPEN | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const wxString path = dialog.GetPath();
    wxString text;
    if (!ReadOrWarn(path, &text, this)) {
        return;
    }
    mScriptFile = wxFileName(path);
    WriteText(settings::Path, mScriptFile.GetFullPath());
    ShowLoaded(mScriptEditor, text);
    UpdateTitle();
}

void Kettova::OnFileSave(wxCommandEvent& event) {
    if (mScriptEditor->GetLastPosition() == 0) {
        return;
    }
    if (mScriptFile.GetFullName().empty()) {
        OnFileSaveAs(event);
        return;
    }
    SaveOrWarn(mScriptEditor, mScriptFile.GetFullPath(), this);
}

void Kettova::OnFileSaveAs(wxCommandEvent&) {
    if (mScriptEditor->GetLastPosition() == 0) {
        return;
    }
    // The dialog opens in the script's folder and proposes its name, so that saving a copy
    // beside it takes one change of name.
    wxFileDialog dialog(this, _("Save Nyquist script"), mScriptFile.GetPath(wxPATH_GET_VOLUME),
                        mScriptFile.GetFullName(), ScriptWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    // The chosen file is taken before the save is tried: after a failure the next Save tries
    // it again.
    mScriptFile = wxFileName(dialog.GetPath());
    WriteText(settings::Path, mScriptFile.GetFullPath());
    if (SaveOrWarn(mScriptEditor, mScriptFile.GetFullPath(), this)) {
        UpdateTitle();
    }
}

void Kettova::OnFileRevert(wxCommandEvent&) {
    if (mScriptFile.GetFullName().empty()) {
        return;
    }
    if (!Validate()) {
        return;
    }
    // Like the start-up load: a file that cannot be read leaves the editor as it was.
    LoadScriptFile();
}

void Kettova::OnToggleAutoLoad(wxCommandEvent& event) {
    mAutoLoadLast = event.IsChecked();
}

void Kettova::OnCloseCommand(wxCommandEvent&) {
    Close(false);
}
