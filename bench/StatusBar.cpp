// The workbench's status bar: the field the signature hint shows in (help/SignatureHint.cpp
// fills it) and the script editor's caret as line and column.
#include <wx/textctrl.h>

#include "bench/Kettova.h"
#include "bench/WorkbenchStatusBar.h"
#include "editor/NyqTextCtrl.h"

void Kettova::BuildStatusBar() {
    mStatusBar = new WorkbenchStatusBar(this);
    SetStatusBar(mStatusBar);
    // A menu item's help text would stand in the hint's field.
    SetStatusBarPane(-1);
    mStatusBar->SetCaretPosition(1, 1);
}

void Kettova::OnUpdateCaretStatus(wxUpdateUIEvent& event) {
    event.Skip();
    if (!mStatusBar || !mScriptEditor) {
        return;
    }
    // Asked at every idle turn: nothing is done unless the caret moved or the text changed
    // (which sets mStatusCaret to -1).
    const long caret = mScriptEditor->GetInsertionPoint();
    if (caret != mStatusCaret) {
        mStatusBar->ShowCaret(*mScriptEditor, caret);
        mStatusCaret = caret;
    }
    UpdateSignatureHint();
}
