// Find: the modeless find dialog over one pane, and the search it asks for.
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
    // The command toggles the dialog; closing it this way keeps the stored options.
    if (mFindDialog) {
        // A top-level window goes through the toolkit's deferred destruction: it may still
        // have events of its own pending.
        mFindDialog->Destroy();
        mFindDialog = nullptr;
        mFindTarget = nullptr;
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != mScriptEditor && focus != mOutputView) {
        return;
    }
    mFindTarget = static_cast<NyqTextCtrl*>(focus);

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

    mFindDialog = new wxFindReplaceDialog(this, &mFindSettings, _("Find dialog"), wxFR_NOWHOLEWORD);
    mFindDialog->Show();
}

void Kettova::OnFindDialogEvent(wxFindDialogEvent& event) {
    if (event.GetEventType() == wxEVT_FIND_CLOSE) {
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
    request.findNext = event.GetEventType() == wxEVT_FIND_NEXT;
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
