// EditHistory: the undo and redo steps of one text control, built from the insertions and
// deletions its native buffer reports. The GTK text control keeps no history of its own.
//
// A step is every edit of one user action (a typed key, a paste, a cut, a deletion), or every
// edit the program makes between two turns of the event loop. Typed characters coalesce into
// runs as in other editors: one run until the caret goes elsewhere or a new word starts after
// blanks; so do runs of Backspace or Delete. Undo and redo restore the selection each step had.
// The text the steps hold is bounded: the oldest steps go first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class EditHistory {
  public:
    struct Edit {
        long pos;
        std::wstring text;
        bool inserted;  // else deleted
    };
    // A selection as the native buffer keeps it: the caret's end and the other end.
    struct Selection {
        long caret = 0;
        long anchor = 0;
        bool operator==(const Selection& o) const { return caret == o.caret && anchor == o.anchor; }
    };
    struct Step {
        std::vector<Edit> edits;
        Selection before;
        Selection after;
    };

    // Characters of edit text kept at most over all steps (the newest step is kept whatever its
    // size), and steps kept at most.
    static constexpr size_t kMaxHeldChars = size_t(8) << 20;
    static constexpr size_t kMaxSteps = 10000;

    // ---- recording ----
    bool IsOpen() const { return mIsOpen; }
    // Starts a step; `before` is the selection as it was before its first edit.
    void Open(Selection before);
    void Record(Edit edit);
    // Ends the open step: a new step, or the continuation of a typing or deleting run. A step
    // `byUser` may join a run unless it came through the clipboard. Any new edit drops the
    // redo steps.
    void Close(Selection after, bool byUser, bool viaClipboard);
    // Forgets everything, the open step too.
    void Clear();

    // ---- replaying ----
    bool CanUndo() const { return !mUndo.empty(); }
    bool CanRedo() const { return !mRedo.empty(); }
    // Moves the newest step to the redo list and returns it; its edits are to be reversed
    // newest first. Only while CanUndo().
    const Step& TakeUndo();
    // Moves the newest undone step back and returns it; its edits are to be done again in
    // order. Only while CanRedo().
    const Step& TakeRedo();

    size_t HeldChars() const { return mHeld; }
    size_t UndoSteps() const { return mUndo.size(); }

  private:
    enum class Run { None, Typing, Deleting };

    static size_t CharsOf(const Step& step);
    bool JoinRun(Run kind, const Step& step);
    void Trim();

    std::deque<Step> mUndo;
    std::vector<Step> mRedo;
    Step mOpen;
    bool mIsOpen = false;
    // The run the newest undo step belongs to, which a next step may continue.
    Run mRun = Run::None;
    size_t mHeld = 0;
};
