// Answers for the font dialog in tests: wxTEST_DIALOG(code, ExpectFontDialog(font)...) chooses
// `font` (or cancels) and, where asked, checks the font the dialog was opened with.
#pragma once

#include <optional>

#include <gtest/gtest.h>
#include <wx/fontdlg.h>
#include <wx/testing.h>

class ExpectFontDialog : public wxExpectModalBase<wxFontDialog, ExpectFontDialog> {
  public:
    // `answer` wxID_OK chooses `font`; wxID_CANCEL cancels.
    explicit ExpectFontDialog(const wxFont& font, int answer = wxID_OK)
        : mFont(font), mAnswer(answer) {}

    ExpectFontDialog Initially(const wxFont& font) const {
        ExpectFontDialog e(*this);
        e.mInitial = font;
        return e;
    }

  protected:
    int OnInvoked(wxFontDialog* dlg) const override {
        if (mInitial) {
            const wxFont initial = dlg->GetFontData().GetInitialFont();
            EXPECT_EQ(mInitial->GetNativeFontInfoDesc(), initial.GetNativeFontInfoDesc());
        }
        if (mAnswer == wxID_OK) {
            dlg->GetFontData().SetChosenFont(mFont);
        }
        return mAnswer;
    }
    wxString GetDefaultDescription() const override {
        return "font dialog choosing " + mFont.GetNativeFontInfoDesc();
    }

  private:
    wxFont mFont;
    int mAnswer;
    std::optional<wxFont> mInitial;
};
