/*
 * Keeps the list of clip states, with mAt as the index of the current one. Push drops every state
 * after mAt before appending; Undo and Redo only move mAt. Trim drops the oldest states from the
 * front.
 */
#include "host/audio/ClipHistory.h"

#include <set>

void ClipHistory::Reset(ClipPtr clip) {
    mStates.assign(1, State{std::move(clip), wxString()});
    mAt = 0;
}

void ClipHistory::Push(ClipPtr clip, const wxString& action) {
    mStates.resize(mAt + 1);
    mStates.push_back(State{std::move(clip), action});
    mAt = mStates.size() - 1;
    Trim();
}

bool ClipHistory::Undo() {
    if (!CanUndo()) {
        return false;
    }
    --mAt;
    return true;
}

bool ClipHistory::Redo() {
    if (!CanRedo()) {
        return false;
    }
    ++mAt;
    return true;
}

void ClipHistory::Trim() {
    // Only Push calls this, so every state is at or before the current one.
    const auto bytes = [this] {
        std::set<const Clip*> counted;
        size_t total = 0;
        for (const State& state : mStates) {
            // A clip shared by several states is counted once, by its address.
            if (state.clip && counted.insert(state.clip.get()).second) {
                total += state.clip->GetBytes();
            }
        }
        return total;
    };
    while (mAt > kMaxSteps || (mAt > kMinSteps && bytes() > mBudget)) {
        mStates.erase(mStates.begin());
        --mAt;
    }
}
