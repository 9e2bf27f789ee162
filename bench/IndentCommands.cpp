// Edit > Reindent (Tab), Reindent All and Auto Indent: the script editor's indentation, worked
// out in editor/LispIndent.h and put in by the editor (editor/NyqTextCtrlIndent.cpp).
#include <wx/menu.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "editor/NyqTextCtrl.h"

// Tab, its key, is taken by the script editor itself (GTK has no Tab accelerators); the menu
// item reindents the script editor's selection or caret line whatever has the focus.
void Kettova::OnReindent(wxCommandEvent&) {
    mScriptEditor->ReindentSelection();
}

void Kettova::OnReindentAll(wxCommandEvent&) {
    mScriptEditor->ReindentAll();
}

// Off, Enter and Tab do in the editor what the toolkit does with them.
void Kettova::OnAutoIndent(wxCommandEvent& event) {
    mScriptEditor->SetAutoIndent(event.IsChecked());
    Write(settings::AutoIndent, event.IsChecked());
}

void Kettova::OnUpdateIndentItems(wxUpdateUIEvent& event) {
    if (event.GetId() == IDM_AUTO_INDENT) {
        event.Check(mScriptEditor->AutoIndent());
    } else {
        event.Enable(mScriptEditor->IsEditable());
    }
}
