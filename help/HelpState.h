// HelpState: what the workbench keeps for its help while writing (help/SignatureHint.cpp,
// help/HelpCommands.cpp, help/Completion.cpp): the installed reference as it is being read,
// the script's own definitions, the hint shown, the completion list and the pauses timed.
#pragma once

#include <memory>
#include <string>

#include <wx/timer.h>

#include "help/ScriptDefinitions.h"

class CompletionList;
class NyqTextCtrl;
class WorkbenchStatusBar;
class NyquistReference;
class ReferenceLoad;

class HelpState {
  public:
    explicit HelpState(wxEvtHandler* window);

    // The reference, read now if it is not yet (an explicit request: F1, Ctrl+Space).
    const NyquistReference& Reference();
    // Finds the script's definitions in `editor` again.
    void RefreshDefinitions(NyqTextCtrl* editor);
    // Each change of the text of `editor`: the hint and the definitions are due again, and two
    // characters of a name typed after '(' start the pause after which the completion list
    // opens by itself. True if the completion list is open (its rows are due again).
    bool NoteTextChanged(NyqTextCtrl* editor);
    // Shows the hint at the caret of `editor` in `bar`, if the caret moved or the text changed
    // since; starts reading the reference at the first need (the caret in a call).
    void ShowHint(NyqTextCtrl* editor, WorkbenchStatusBar* bar);

    // ---- the installed reference: started at first need, then polled until read ----
    std::shared_ptr<ReferenceLoad> load;
    const NyquistReference* reference = nullptr;  // once read
    wxTimer referenceWait;
    // Whether the window has said that the reference is missing (it says so once).
    bool toldMissing = false;
    bool showingMissing = false;

    // ---- the script's own definitions: found again after a pause in the typing ----
    ScriptDefinitions definitions;
    bool definitionsStale = true;
    wxTimer definitionsPause;

    // ---- the hint: worked out again when the caret moves or the text changes ----
    long hintCaret = -1;
    bool hintStale = true;
    std::string shownSignature;  // the signature in the field; empty if none

    // ---- completion ----
    CompletionList* list = nullptr;  // a child of the window; made at first use
    long completionFrom = -1;        // where the name being completed starts
    wxTimer completionPause;
    static constexpr int kCompletionPauseMs = 400;
    long pauseCaret = -1;
    // The text's length at the last change: the list opens by itself only after typing.
    size_t scriptLength = 0;
    // Where a completion ended: the list does not open again there by itself.
    long noPauseAt = -1;
};
