// Script files: the unsaved-changes question, the title, loading and the file commands.
#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/strconv.h>

#include "Kettova.h"
#include "NyqTextCtrl.h"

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

void Kettova::LoadScriptFile() {
    if (mScriptFile.GetFullName().empty()) {
        return;
    }
    wxFFile file(mScriptFile.GetFullPath(), "r");
    if (!file.IsOpened()) {
        return;
    }
    wxString text;
    if (!file.ReadAll(&text, wxConvAuto())) {
        return;
    }
    text.Replace("\r\n", "\n");
    text.Replace("\r", "\n");
    mScriptEditor->SetValue(text);
    mScriptEditor->DiscardEdits();
}
