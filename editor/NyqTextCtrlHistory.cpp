// NyqTextCtrl's undo and redo: the glue between the native buffer's edits and EditHistory.
#include <utility>

#include "editor/NativeBuffer.h"
#include "editor/NyqTextCtrl.h"

// Edits are recorded only outside replays and whole-value settings, and only while the buffer is
// editable.
bool NyqTextCtrl::RecordsEdits() const {
    return mQuiet == 0 && mNative->Editable();
}

void NyqTextCtrl::RecordEdit(EditHistory::Edit edit) {
    if (!RecordsEdits()) {
        return;
    }
    // The first edit of a step opens it with the selection as it was before; the step counts as
    // the user's while a user action of the native buffer is under way.
    if (!mHistory.IsOpen()) {
        mHistory.Open(mNative->GetSelection());
        mStepByUser = mUserActions > 0;
        if (!mStepByUser && !mProgramStepQueued) {
            // Everything the program changes in one turn of the event loop (a Replace is a
            // removal and an insertion) is one step.
            mProgramStepQueued = true;
            // Queued once per turn: the flag keeps a second edit in the same turn from queueing
            // another close.
            CallAfter(&NyqTextCtrl::FinishProgramStep);
        }
    }
    mHistory.Record(std::move(edit));
}

void NyqTextCtrl::FinishProgramStep() {
    mProgramStepQueued = false;
    // A step opened by a user action meanwhile is left open here.
    if (!mStepByUser) {
        FinishStep();
    }
}

void NyqTextCtrl::FinishStep() {
    if (!mHistory.IsOpen()) {
        return;
    }
    // The selection now is the step's after-state; the two flags are cleared only when a user step
    // closes, so a program step in between leaves them for the user's next step.
    mHistory.Close(mNative->GetSelection(), mStepByUser, mClipboardStep || mStandaloneStep);
    if (mStepByUser) {
        mClipboardStep = false;
        mStandaloneStep = false;
    }
}

void NyqTextCtrl::Replay(const EditHistory::Edit& edit, bool forwards) {
    // Undoing a deletion or redoing an insertion inserts the text; the other two cases delete its
    // length at the same position.
    if (edit.inserted == forwards) {
        mNative->Insert(edit.pos, edit.text);
    } else {
        mNative->Delete(edit.pos, long(edit.text.size()));
    }
}

bool NyqTextCtrl::CanUndo() const {
    if (!mNative || !mNative->Attached()) {
        return wxTextCtrl::CanUndo();
    }
    // An open step can be undone too: Undo closes it first.
    return mNative->Editable() && (mHistory.CanUndo() || mHistory.IsOpen());
}

bool NyqTextCtrl::CanRedo() const {
    if (!mNative || !mNative->Attached()) {
        return wxTextCtrl::CanRedo();
    }
    return mNative->Editable() && mHistory.CanRedo() && !mHistory.IsOpen();
}

void NyqTextCtrl::Undo() {
    if (!mNative || !mNative->Attached()) {
        wxTextCtrl::Undo();
        return;
    }
    if (mUserActions > 0 || !mNative->Editable()) {
        return;
    }
    FinishStep();
    if (!mHistory.CanUndo()) {
        return;
    }
    // The step stays in the history while it is replayed; nothing records meanwhile.
    const EditHistory::Step& step = mHistory.TakeUndo();
    ++mQuiet;
    // Backwards, so that each edit finds the text as it was right after it was made.
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) {
        Replay(*it, false);
    }
    --mQuiet;
    mNative->Select(step.before);
}

void NyqTextCtrl::Redo() {
    if (!mNative || !mNative->Attached()) {
        wxTextCtrl::Redo();
        return;
    }
    if (mUserActions > 0 || !mNative->Editable()) {
        return;
    }
    FinishStep();
    if (!mHistory.CanRedo()) {
        return;
    }
    const EditHistory::Step& step = mHistory.TakeRedo();
    ++mQuiet;
    for (const EditHistory::Edit& edit : step.edits) {
        Replay(edit, true);
    }
    --mQuiet;
    mNative->Select(step.after);
}

void NyqTextCtrl::DoSetValue(const wxString& value, int flags) {
    // The toolkit's replacement of the whole text goes unrecorded, and the history is then
    // emptied, so undo never reaches past a new value.
    ++mQuiet;
    wxTextCtrl::DoSetValue(value, flags);
    --mQuiet;
    mHistory.Clear();
}
