// Answers for modal dialogs in tests: wxTEST_DIALOG(code, ExpectMessage(...), ...) answers
// each box in turn and fails the test when the message, caption or style is not the one
// expected, or when an expected box never shows.
#pragma once

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    // `answer` is wxID_YES, wxID_NO, wxID_OK...; `style` 0 skips the style check.
    ExpectMessage(const wxString& message, const wxString& caption, int answer, long style = 0)
        : mMessage(message), mCaption(caption), mAnswer(answer), mStyle(style) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(mMessage, dlg->GetMessage());
        EXPECT_EQ(mCaption, dlg->GetCaption());
        if (mStyle != 0) {
            EXPECT_EQ(mStyle, dlg->GetMessageDialogStyle() & mStyle)
                << "style " << dlg->GetMessageDialogStyle();
        }
        return mAnswer;
    }
    wxString GetDefaultDescription() const override {
        return "message box \"" + mMessage + "\"";
    }

private:
    wxString mMessage;
    wxString mCaption;
    int mAnswer;
    long mStyle;
};
