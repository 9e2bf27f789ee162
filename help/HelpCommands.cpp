// Help > Nyquist Reference for "NAME" (F1): the installed manual at the word's own entry, in
// the desktop's browser; a name the script defines itself is shown at its definition instead.
#include <string>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "help/CallAtCaret.h"
#include "help/CompletionList.h"
#include "help/HelpState.h"
#include "help/HelpText.h"
#include "help/NyquistReference.h"
#include "help/ScriptDefinitions.h"

namespace {

// The word F1 asks about: the chosen row while the completion list has the keyboard, else the
// symbol at the caret, else the name of the call around the caret; empty if none.
wxString WordForHelp(NyqTextCtrl* editor, const HelpState& help) {
    if (help.list && help.list->IsOpen() && wxWindow::FindFocus() == help.list) {
        return help.list->SelectedName();
    }
    const ParenIndex* index = editor->CurrentParenIndex();
    if (!index) {
        return {};
    }
    const GapText& text = editor->ScanText();
    const long caret = editor->GetInsertionPoint();
    long from = 0, to = 0;
    if (SymbolAround(text, caret, &from, &to)) {
        return editor->GetRange(from, to);
    }
    const std::optional<CallAtCaret> call =
        FindCallAt(text, *index, caret, [](const std::string&) { return true; });
    return call ? FromManualText(call->name) : wxString();
}

}  // namespace

void Kettova::OnHelpReference(wxCommandEvent&) {
    if (!mHelp) {
        return;
    }
    const wxString word = WordForHelp(mScriptEditor, *mHelp);
    if (!word.empty()) {
        if (mHelp->definitionsStale) {
            mHelp->RefreshDefinitions(mScriptEditor);
        }
        if (const ScriptDefinition* def = mHelp->definitions.Find(word.utf8_string())) {
            // The script's own function: its definition, the caret after the defun's '(' so
            // that the whole form is marked.
            if (mHelp->list) {
                mHelp->list->Close(false);
            }
            mScriptEditor->SetFocus();
            mScriptEditor->SetInsertionPoint(def->open + 1);
            mScriptEditor->ShowPosition(def->open);
            return;
        }
    }
    const NyquistReference& reference = mHelp->Reference();
    if (!reference.HasManual()) {
        TellInHintField(MissingManualMessage());
        return;
    }
    const std::string url =
        word.empty() ? reference.IndexUrl() : reference.ManualUrl(word.utf8_string());
    bool opened = false;
    {
        // A failure is told in the hint's field, not in a box of the toolkit's.
        const wxLogNull quiet;
        opened = wxLaunchDefaultBrowser(wxString::FromUTF8(url));
    }
    if (!opened) {
        TellInHintField(wxString::Format(_("No browser could be started for %s"), url));
    }
}

void Kettova::OnUpdateHelpReference(wxUpdateUIEvent& event) {
    if (!mHelp || !mScriptEditor) {
        return;
    }
    wxString word = WordForHelp(mScriptEditor, *mHelp);
    if (word.length() > 40) {
        word = word.Left(40) + wxString::FromUTF8("\u2026");
    }
    word.Replace("&", "&&");
    event.SetText((word.empty() ? _("Nyquist &Reference")
                                : wxString::Format(_("Nyquist &Reference for \"%s\""), word)) +
                  "\tF1");
}
