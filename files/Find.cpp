// Find: the modeless find dialog over one pane, and the search it asks for.
#include <algorithm>
#include <vector>

#include <wx/fdrepdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "editor/NyqTextCtrl.h"
#include "files/FindText.h"

namespace {

// The caret and selection of a text control, to be put back exactly: after a native message
// box closes, the control's selection can collapse to its start.
struct CaretState {
    long insertion = 0;
    long from = 0;
    long to = 0;

    explicit CaretState(const wxTextCtrl& ctrl) : insertion(ctrl.GetInsertionPoint()) {
        ctrl.GetSelection(&from, &to);
    }
    bool operator==(const CaretState& other) const {
        return insertion == other.insertion && from == other.from && to == other.to;
    }
    void RestoreTo(wxTextCtrl* ctrl) const {
        if (from == to) {
            ctrl->SetInsertionPoint(insertion);
        } else if (insertion == to) {
            // The caret at the end of the selection: select backwards so it lands there.
            ctrl->SetSelection(to, from);
        } else {
            ctrl->SetSelection(from, to);
        }
    }
};

}  // namespace

void Kettova::OnFindCommand(wxCommandEvent&) {
    OpenFindDialog(false);
}

void Kettova::OnReplaceCommand(wxCommandEvent&) {
    OpenFindDialog(true);
}

void Kettova::OpenFindDialog(bool replace) {
    // The command toggles its dialog; closing it this way keeps the stored options. The other
    // form's command swaps it for its own.
    // Swapping forms keeps the pane searched unless the focus is in the other one now.
    NyqTextCtrl* const searched = mFindTarget;
    if (mFindDialog) {
        const bool wasReplace = (mFindDialog->GetWindowStyle() & wxFR_REPLACEDIALOG) != 0;
        // A top-level window goes through the toolkit's deferred destruction: it may still
        // have events of its own pending.
        mFindDialog->Destroy();
        mFindDialog = nullptr;
        mFindTarget = nullptr;
        if (wasReplace == replace) {
            return;
        }
    }
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != mScriptEditor && focus != mOutputView) {
        focus = searched;
    }
    if (!focus) {
        return;
    }
    auto* pane = static_cast<NyqTextCtrl*>(focus);
    if (replace && !pane->IsEditable()) {
        TellInHintField(_("The output cannot be changed: Replace works in the script."));
        return;
    }
    mFindTarget = pane;

    int flags = 0;
    if (Read(settings::FindDown)) {
        flags |= wxFR_DOWN;
    }
    if (Read(settings::FindWord)) {
        flags |= wxFR_WHOLEWORD;
    }
    if (Read(settings::FindCase)) {
        flags |= wxFR_MATCHCASE;
    }
    mFindSettings.SetFlags(flags);

    mFindDialog = replace ? new wxFindReplaceDialog(this, &mFindSettings, _("Replace dialog"),
                                                    wxFR_REPLACEDIALOG)
                          : new wxFindReplaceDialog(this, &mFindSettings, _("Find dialog"));
    mFindDialog->Show();
}

void Kettova::OnFindDialogEvent(wxFindDialogEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_FIND_CLOSE) {
        event.GetDialog()->Destroy();
        const int flags = mFindSettings.GetFlags();
        Write(settings::FindDown, (flags & wxFR_DOWN) != 0);
        Write(settings::FindWord, (flags & wxFR_WHOLEWORD) != 0);
        Write(settings::FindCase, (flags & wxFR_MATCHCASE) != 0);
        mFindDialog = nullptr;
        mFindTarget = nullptr;
        return;
    }
    // mFindTarget follows the script editor when Auto Wrap replaces it; without a dialog of
    // ours there is nothing to search.
    NyqTextCtrl* target = mFindTarget;
    if (!target) {
        return;
    }

    FindRequest request;
    request.what = event.GetFindString();
    request.start = target->GetInsertionPoint();
    request.down = (event.GetFlags() & wxFR_DOWN) != 0;
    request.matchCase = (event.GetFlags() & wxFR_MATCHCASE) != 0;
    request.wholeWord = (event.GetFlags() & wxFR_WHOLEWORD) != 0;
    request.findNext = type == wxEVT_FIND_NEXT;

    if (type == wxEVT_FIND_REPLACE || type == wxEVT_FIND_REPLACE_ALL) {
        if (!target->IsEditable()) {
            TellInHintField(_("The output cannot be changed: Replace works in the script."));
            return;
        }
        if (type == wxEVT_FIND_REPLACE_ALL) {
            ReplaceAllIn(target, request, event.GetReplaceString());
            return;
        }
        // The selection is replaced when it is a match; either way the next match is selected.
        long from = 0, to = 0;
        target->GetSelection(&from, &to);
        const long around = std::max(0L, from - 1);
        const wxString near = target->GetRange(around, std::min(target->GetLastPosition(), to + 1));
        if (from != to && IsMatchAt(near, from - around, to - from, request)) {
            const wxString with = event.GetReplaceString();
            target->Replace(from, to, with);
            request.start = request.down ? from + long(with.length()) : from;
            // Upwards, the match the replacement itself may make at `from` is stepped over.
            request.findNext = !request.down;
        }
    }
    const long pos = FindInText(target->GetValue(), request);

    if (pos < 0) {
        const CaretState before(*target);
        wxMessageBox(_("No matches found"), _("Kettova"), wxOK | wxCENTRE, event.GetDialog());
        // Only if the pane is still the one searched: it may have been replaced meanwhile.
        if (mFindTarget == target && !(CaretState(*target) == before)) {
            before.RestoreTo(target);
        }
        return;
    }
    target->SetInsertionPoint(pos);
    target->SetSelection(pos, pos + static_cast<long>(request.what.length()));
}

// Every match at once, as one replacement of the stretch from the first match to the end of
// the last: one step of Undo, and one change of the text whatever the number of matches.
void Kettova::ReplaceAllIn(NyqTextCtrl* target, const FindRequest& request, const wxString& with) {
    const wxString text = target->GetValue();
    const std::vector<long> found = FindAllInText(text, request);
    if (found.empty()) {
        TellInHintField(
            wxString::Format(_("Nothing replaced: \"%s\" was not found."), request.what));
        return;
    }
    const long length = static_cast<long>(request.what.length());
    const long first = found.front();
    const long end = found.back() + length;
    wxString stretch;
    stretch.reserve(static_cast<size_t>(end - first) +
                    found.size() * std::max<size_t>(with.length(), size_t(length)));
    // The caret stays with the text it was at; inside a match it goes to its start.
    const long caret = target->GetInsertionPoint();
    long newCaret = caret;
    long copied = first;
    for (const long pos : found) {
        stretch.append(text, static_cast<size_t>(copied), static_cast<size_t>(pos - copied));
        stretch.append(with);
        copied = pos + length;
        if (caret >= copied) {
            newCaret += static_cast<long>(with.length()) - length;
        } else if (caret > pos) {
            newCaret -= caret - pos;
        }
    }
    target->Replace(first, end, stretch);
    target->SetInsertionPoint(newCaret);
    TellInHintField(wxString::Format(wxPLURAL("Replaced %zu occurrence of \"%s\".",
                                              "Replaced %zu occurrences of \"%s\".", found.size()),
                                     found.size(), request.what));
}
