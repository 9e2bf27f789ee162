// The signature hint at the script editor's caret, and what it draws on: the installed
// reference, read in a thread of its own at the first need, and the script's own definitions,
// found again after a pause in the typing. The hint itself reads only what the paren index
// points it to, so it keeps up with every key.
#include <string>

#include <wx/intl.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "bench/WorkbenchStatusBar.h"
#include "editor/NyqTextCtrl.h"
#include "help/CallAtCaret.h"
#include "help/CallHint.h"
#include "help/CompletionList.h"
#include "help/HelpState.h"
#include "help/HelpText.h"
#include "help/NyquistReference.h"
#include "help/ReferenceLoad.h"

namespace {

// Long enough that the definitions are not looked for between two keys of a word.
constexpr int kDefinitionsPauseMs = 300;
// How often a window waiting for the reference asks whether it has been read.
constexpr int kReferencePollMs = 10;

}  // namespace

HelpState::HelpState(wxEvtHandler* window)
    : referenceWait(window, IDC_REFERENCE_WAIT),
      definitionsPause(window, IDC_DEFINITIONS_PAUSE),
      completionPause(window, IDC_COMPLETION_PAUSE) {}

const NyquistReference& HelpState::Reference() {
    if (!reference) {
        reference = &load->Wait();
        referenceWait.Stop();
    }
    return *reference;
}

void HelpState::RefreshDefinitions(NyqTextCtrl* editor) {
    const ParenIndex* index = editor->CurrentParenIndex();
    if (!index) {
        return;
    }
    definitions.Assign(FindScriptDefinitions(editor->ScanText(), *index));
    definitionsStale = false;
    hintStale = true;
}

void Kettova::StartHelp() {
    mHelp = new HelpState(this);
    mHelp->load = ReferenceLoad::For(Read(settings::ManualFolder).utf8_string(),
                                     Read(settings::WordListFile).utf8_string());
}

void Kettova::FinishHelp() {
    if (mHelp && mHelp->list) {
        mHelp->list->Close(false);
    }
    delete mHelp;
    mHelp = nullptr;
}

bool HelpState::NoteTextChanged(NyqTextCtrl* editor) {
    hintStale = true;
    definitionsStale = true;
    definitionsPause.StartOnce(kDefinitionsPauseMs);
    if (list && list->IsOpen()) {
        return true;
    }
    // Two characters of a name typed after '(' and then a pause: the list opens by itself.
    completionPause.Stop();
    const ParenIndex* index = editor->CurrentParenIndex();
    if (!index) {
        return false;
    }
    const GapText& text = editor->ScanText();
    const bool grew = text.Length() > scriptLength;
    scriptLength = text.Length();
    const long caret = editor->GetInsertionPoint();
    long from = 0, to = 0;
    if (grew && caret != noPauseAt && wxWindow::FindFocus() == editor &&
        SymbolAround(text, caret, &from, &to) && to == caret && caret - from >= 2 && from > 0 &&
        text.At(size_t(from - 1)) == '(' &&
        index->LexicalAt(text, caret) == ParenIndex::Lexical::Code) {
        pauseCaret = caret;
        completionPause.StartOnce(kCompletionPauseMs);
    }
    return false;
}

void Kettova::NoteScriptChanged() {
    if (mHelp && mHelp->NoteTextChanged(mScriptEditor)) {
        RefreshCompletion();
    }
}

void HelpState::ShowHint(NyqTextCtrl* editor, WorkbenchStatusBar* bar) {
    const long caret = editor->GetInsertionPoint();
    if (caret == hintCaret && !hintStale) {
        return;
    }
    hintCaret = caret;
    hintStale = false;
    const ParenIndex* current = editor->CurrentParenIndex();
    if (!current) {
        return;
    }
    const ParenIndex& index = *current;
    const GapText& text = editor->ScanText();
    if (!reference) {
        reference = load->IfReady();
        if (reference) {
            referenceWait.Stop();
        } else if (!referenceWait.IsRunning() && index.EnclosingOpen(caret) >= 0) {
            // The first need: the caret is in a call. The reading goes on beside the typing,
            // and the hint follows when it is done.
            load->Start();
            referenceWait.Start(kReferencePollMs);
        }
    }
    const std::optional<CallHint> hint = FindHint(text, index, caret, definitions, reference);
    if (reference && !reference->HasManual() && !reference->HasWordList() && !toldMissing) {
        // Said once, where the hints would show; it stays until a hint takes its place.
        toldMissing = true;
        showingMissing = true;
        shownSignature.clear();
        const wxString message = MissingReferenceMessage();
        bar->SetHint(message, {}, {}, message, true);
    }
    if (!hint) {
        if (!showingMissing) {
            shownSignature.clear();
            bar->SetHint({}, {}, {}, {}, false);
        }
        return;
    }
    showingMissing = false;
    const Signature& signature = *hint->signature;
    // A screen reader hears a new signature, not every move between its arguments.
    const bool announce = signature.Text() != shownSignature;
    shownSignature = signature.Text();
    wxString before, marked, after;
    HintParts(signature, hint->param, &before, &marked, &after);
    bar->SetHint(before, marked, after, FromManualText(hint->Spoken()), announce);
}

void Kettova::UpdateSignatureHint() {
    if (mHelp && mStatusBar && mScriptEditor) {
        mHelp->ShowHint(mScriptEditor, mStatusBar);
    }
}

void Kettova::TellInHintField(const wxString& message) {
    if (mStatusBar) {
        mHelp->shownSignature.clear();
        mStatusBar->SetHint(message, {}, {}, message, true);
    }
}

void Kettova::OnReferenceWait(wxTimerEvent&) {
    // Once read, the hint takes the reference.
    if (mHelp && mHelp->load->IfReady()) {
        mHelp->referenceWait.Stop();
        mHelp->hintStale = true;
        UpdateSignatureHint();
    }
}

void Kettova::OnDefinitionsPause(wxTimerEvent&) {
    if (!mHelp) {
        return;
    }
    mHelp->RefreshDefinitions(mScriptEditor);
    UpdateSignatureHint();
}
