// ClipHistory: the project's clip with its undo and redo, one state per change (an import, a
// script's result). Keeps at least kMinSteps steps back; further steps while their samples fit
// in the memory budget.
#pragma once

#include <vector>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"

class SONAVEL_API ClipHistory {
  public:
    static constexpr size_t kMinSteps = 10;
    static constexpr size_t kMaxSteps = 100;

    explicit ClipHistory(size_t budgetBytes = size_t(1) << 30) : mBudget(budgetBytes) {}

    const ClipPtr& Current() const { return mStates[mAt].clip; }
    // Starts over with `clip` (may be null): no undo, no redo.
    void Reset(ClipPtr clip);
    // Makes `clip` current after the change `action` ("Import", "Nyquist"); drops the redo.
    void Push(ClipPtr clip, const wxString& action);

    bool CanUndo() const { return mAt > 0; }
    bool CanRedo() const { return mAt + 1 < mStates.size(); }
    // The change that Undo takes back / that Redo does again; empty when there is none.
    wxString UndoAction() const { return CanUndo() ? mStates[mAt].action : wxString(); }
    wxString RedoAction() const { return CanRedo() ? mStates[mAt + 1].action : wxString(); }
    bool Undo();
    bool Redo();

    size_t GetStepsBack() const { return mAt; }

  private:
    struct State {
        ClipPtr clip;
        wxString action;  // the change that led to this state
    };
    void Trim();

    size_t mBudget;
    std::vector<State> mStates{State{}};
    size_t mAt = 0;
};
