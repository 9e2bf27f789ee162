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
    }
    return *reference;
}

void HelpState::RefreshDefinitions(NyqTextCtrl* editor) {
    const GapText* text = editor->ScanText();
    if (!text) {
        return;
    }
    definitions.Assign(FindScriptDefinitions(*text, editor->ScanIndex()));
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

void Kettova::NoteScriptChanged() {
    if (!mHelp) {
        return;
    }
    mHelp->hintStale = true;
    mHelp->definitionsStale = true;
    mHelp->definitionsPause.StartOnce(kDefinitionsPauseMs);
    if (mHelp->list && mHelp->list->IsOpen()) {
        RefreshCompletion();
        return;
    }
    // Two characters of a name typed after '(' and then a pause: the list opens by itself.
    mHelp->completionPause.Stop();
    const GapText* text = mScriptEditor->ScanText();
    if (!text) {
        return;
    }
    const bool grew = text->Length() > mHelp->scriptLength;
    mHelp->scriptLength = text->Length();
    const long caret = mScriptEditor->GetInsertionPoint();
    long from = 0, to = 0;
    if (grew && caret != mHelp->noPauseAt && wxWindow::FindFocus() == mScriptEditor &&
        SymbolAround(*text, caret, &from, &to) && to == caret && caret - from >= 2 && from > 0 &&
        text->At(size_t(from - 1)) == '(' &&
        mScriptEditor->ScanIndex().LexicalAt(*text, caret) == ParenIndex::Lexical::Code) {
        mHelp->pauseCaret = caret;
        mHelp->completionPause.StartOnce(HelpState::kCompletionPauseMs);
    }
}

void Kettova::UpdateSignatureHint() {
    if (!mHelp || !mStatusBar || !mScriptEditor) {
        return;
    }
    const long caret = mScriptEditor->GetInsertionPoint();
    if (caret == mHelp->hintCaret && !mHelp->hintStale) {
        return;
    }
    mHelp->hintCaret = caret;
    mHelp->hintStale = false;
    const GapText* text = mScriptEditor->ScanText();
    if (!text) {
        return;
    }
    const ParenIndex& index = mScriptEditor->ScanIndex();
    if (!mHelp->reference) {
        mHelp->reference = mHelp->load->IfReady();
        if (!mHelp->reference && !mHelp->referenceWait.IsRunning() &&
            index.EnclosingOpen(caret) >= 0) {
            // The first need: the caret is in a call. The reading goes on beside the typing,
            // and the hint follows when it is done.
            mHelp->load->Start();
            mHelp->referenceWait.Start(kReferencePollMs);
        }
    }
    const std::optional<CallHint> hint =
        FindHint(*text, index, caret, mHelp->definitions, mHelp->reference);
    if (!hint) {
        if (!mHelp->showingMissing) {
            mHelp->shownSignature.clear();
            mStatusBar->SetHint(wxEmptyString, wxEmptyString, false);
        }
        return;
    }
    mHelp->showingMissing = false;
    const Signature& signature = *hint->signature;
    // A screen reader hears a new signature, not every move between its arguments.
    const bool announce = signature.Text() != mHelp->shownSignature;
    mHelp->shownSignature = signature.Text();
    mStatusBar->SetHint(HintMarkup(signature, hint->param), FromManualText(hint->Spoken()),
                        announce);
}

void Kettova::TellInHintField(const wxString& message) {
    if (mStatusBar) {
        mHelp->shownSignature.clear();
        mStatusBar->SetHint(EscapeMarkup(message), message, true);
    }
}

void Kettova::OnReferenceWait(wxTimerEvent&) {
    if (!mHelp) {
        return;
    }
    const NyquistReference* reference = mHelp->load->IfReady();
    if (!reference) {
        return;
    }
    mHelp->referenceWait.Stop();
    mHelp->reference = reference;
    mHelp->hintStale = true;
    UpdateSignatureHint();
    if (!reference->HasManual() && !reference->HasWordList() && !mHelp->toldMissing) {
        // Said once, where the hints would show; it stays until a hint takes its place.
        mHelp->toldMissing = true;
        TellInHintField(MissingReferenceMessage());
        mHelp->showingMissing = true;
    }
}

void Kettova::OnDefinitionsPause(wxTimerEvent&) {
    if (!mHelp) {
        return;
    }
    mHelp->RefreshDefinitions(mScriptEditor);
    UpdateSignatureHint();
}
