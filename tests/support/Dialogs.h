// Answers for modal dialogs in tests: wxTEST_DIALOG(code, ExpectMessage(...), ...) answers
// each box in turn and fails the test when the message, caption or style is not the one
// expected, or when an expected box never shows.
#pragma once

#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

// Checks the box's caption and style bits (an empty caption, a style 0: not checked).
inline void ExpectCaptionAndStyle(wxMessageDialog* dlg, const wxString& caption, long style) {
    if (!caption.empty()) {
        EXPECT_EQ(caption, dlg->GetCaption());
    }
    if (style != 0) {
        EXPECT_EQ(style, dlg->GetMessageDialogStyle() & style)
            << "style " << dlg->GetMessageDialogStyle();
    }
}

class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
  public:
    // `answer` is wxID_YES, wxID_NO, wxID_OK...; `style` 0 skips the style check.
    ExpectMessage(const wxString& message, const wxString& caption, int answer, long style = 0)
        : mMessage(message), mCaption(caption), mAnswer(answer), mStyle(style) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(mMessage, dlg->GetMessage());
        EXPECT_EQ(mCaption, dlg->GetCaption());  // an empty caption too
        ExpectCaptionAndStyle(dlg, "", mStyle);
        return mAnswer;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + mMessage + "\""; }

  private:
    wxString mMessage;
    wxString mCaption;
    int mAnswer;
    long mStyle;
};

// A message box whose text begins with `start` and holds each of `parts` somewhere; the
// caption and the style bits are checked when given (empty, 0: not checked).
class ExpectMessageWith : public wxExpectModalBase<wxMessageDialog, ExpectMessageWith> {
  public:
    ExpectMessageWith(const wxString& start, std::vector<wxString> parts, const wxString& caption,
                      int answer, long style = 0)
        : mStart(start),
          mParts(std::move(parts)),
          mCaption(caption),
          mAnswer(answer),
          mStyle(style) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        const wxString message = dlg->GetMessage();
        EXPECT_TRUE(message.StartsWith(mStart)) << message;
        for (const wxString& part : mParts) {
            EXPECT_NE(wxNOT_FOUND, message.Find(part)) << "no \"" << part << "\" in " << message;
        }
        ExpectCaptionAndStyle(dlg, mCaption, mStyle);
        return mAnswer;
    }
    wxString GetDefaultDescription() const override {
        wxString what = "message box \"" + mStart + "...";
        for (const wxString& part : mParts) {
            what += part + "...";
        }
        return what + "\"";
    }

  private:
    wxString mStart;
    std::vector<wxString> mParts;
    wxString mCaption;
    int mAnswer;
    long mStyle;
};

// A text entry box: checks the text it offers (when given), then answers with `value` and
// wxID_OK, or cancels (an `answer` of wxID_CANCEL).
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
  public:
    explicit ExpectTextEntry(const wxString& value, int answer = wxID_OK,
                             const wxString& offered = wxString())
        : mValue(value), mAnswer(answer), mOffered(offered) {}

  protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        if (!mOffered.empty()) {
            EXPECT_EQ(mOffered, dlg->GetValue());
        }
        if (mAnswer == wxID_OK) {
            dlg->SetValue(mValue);
        }
        return mAnswer;
    }
    wxString GetDefaultDescription() const override { return "text entry answered " + mValue; }

  private:
    wxString mValue;
    int mAnswer;
    wxString mOffered;
};
