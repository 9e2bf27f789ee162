// A guard that fails the test, instead of hanging it, when a modal dialog shows that no
// wxTEST_DIALOG expected: the dialog is cancelled at once.
#pragma once

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

class NoStrayDialogs : public wxModalDialogHook {
  protected:
    int Enter(wxDialog* dialog) override {
        wxString what = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            what = box->GetMessage();
        }
        ADD_FAILURE() << "a dialog showed that no test expected: " << what;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
