/*
 * Edits are gathered between Open and Close into one step. Close clears the redo steps, decides
 * whether the step is a single typed or deleted character that can be folded into the newest undo
 * step, then trims the oldest steps. mHeld counts the characters of the undo and redo steps
 * together. TakeUndo and TakeRedo move a step between the two stacks and end the current run.
 */
#include "editor/EditHistory.h"

#include <utility>

namespace {

// Newlines count as blanks, so a word typed after Enter starts a run of its own.
bool IsBlank(wchar_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void EditHistory::Open(Selection before) {
    mOpen = Step{};
    mOpen.before = before;
    mIsOpen = true;
}

void EditHistory::Record(Edit edit) {
    // Edits made outside Open and Close, or with no text, are not kept.
    if (mIsOpen && !edit.text.empty()) {
        mOpen.edits.push_back(std::move(edit));
    }
}

size_t EditHistory::CharsOf(const Step& step) {
    size_t n = 0;
    for (const Edit& e : step.edits) {
        n += e.text.size();
    }
    return n;
}

// Whether `step` (one edit of one character) continues the newest undo step's run; if so it is
// folded into that step's last edit.
bool EditHistory::JoinRun(Run kind, const Step& step) {
    if (mRun != kind || mUndo.empty()) {
        return false;
    }
    Step& top = mUndo.back();
    Edit& last = top.edits.back();
    const Edit& e = step.edits.front();
    if (kind == Run::Typing) {
        // Joins only right after the last inserted text: "ab" at 10 is continued by a character at
        // 12.
        if (!last.inserted || e.pos != last.pos + long(last.text.size())) {
            return false;
        }
        // A word typed after blanks is a run of its own.
        if (IsBlank(last.text.back()) && !IsBlank(e.text[0])) {
            return false;
        }
        last.text += e.text;
    } else {
        if (last.inserted) {
            return false;
        }
        // Example: a deletion at 5 followed by Backspace at 4 puts the character in front, and the
        // edit's position becomes 4. Delete at 5 again adds it at the end.
        if (e.pos + 1 == last.pos) {  // Backspace
            last.text.insert(0, e.text);
            last.pos = e.pos;
        } else if (e.pos == last.pos) {  // Delete
            last.text += e.text;
        } else {
            return false;
        }
    }
    top.after = step.after;
    return true;
}

void EditHistory::Close(Selection after, bool byUser, bool viaClipboard) {
    if (!mIsOpen) {
        return;
    }
    mIsOpen = false;
    Step step = std::move(mOpen);
    mOpen = Step{};
    if (step.edits.empty()) {
        return;
    }
    step.after = after;
    // A new step ends the redo branch, and its characters leave mHeld.
    for (const Step& s : mRedo) {
        mHeld -= CharsOf(s);
    }
    mRedo.clear();

    Run kind = Run::None;
    bool mayJoin = false;
    if (byUser && !viaClipboard) {
        const auto& ed = step.edits;
        const bool oneChar = ed.back().text.size() == 1;
        // Typing over a selection is a deletion plus an insertion at the same place. It is a
        // Typing step but cannot join, so the characters typed after it join the new step instead.
        if (ed.size() == 1 && oneChar && ed[0].inserted) {
            kind = Run::Typing;
            mayJoin = true;
        } else if (ed.size() == 2 && oneChar && !ed[0].inserted && ed[1].inserted &&
                   ed[1].pos == ed[0].pos) {
            // Typing over a selection starts a new run.
            kind = Run::Typing;
        } else if (ed.size() == 1 && oneChar && !ed[0].inserted &&
                   step.before.caret == step.before.anchor) {
            kind = Run::Deleting;
            mayJoin = true;
        }
    }
    // Counted even when the step is joined, since its characters go into the newest step.
    mHeld += CharsOf(step);
    if (!(mayJoin && JoinRun(kind, step))) {
        mUndo.push_back(std::move(step));
    }
    mRun = kind;
    Trim();
}

void EditHistory::Trim() {
    // size() > 1 keeps the newest step however large it is.
    while (mUndo.size() > 1 && (mHeld > kMaxHeldChars || mUndo.size() > kMaxSteps)) {
        mHeld -= CharsOf(mUndo.front());
        mUndo.pop_front();
    }
}

void EditHistory::Clear() {
    mUndo.clear();
    mRedo.clear();
    mOpen = Step{};
    mIsOpen = false;
    mRun = Run::None;
    mHeld = 0;
}

// mUndo must not be empty; TakeRedo likewise needs mRedo to hold a step.
const EditHistory::Step& EditHistory::TakeUndo() {
    mRun = Run::None;
    mRedo.push_back(std::move(mUndo.back()));
    mUndo.pop_back();
    return mRedo.back();
}

const EditHistory::Step& EditHistory::TakeRedo() {
    mRun = Run::None;
    mUndo.push_back(std::move(mRedo.back()));
    mRedo.pop_back();
    return mUndo.back();
}
