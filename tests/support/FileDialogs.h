// Answers for file dialogs in tests: wxTEST_DIALOG(code, ExpectFileDialog(path)...) chooses
// `path` (or cancels) and, where asked, checks what the dialog was opened with.
//
// GTK's chooser takes a path only when it exists (it looks it up in the folder, which it
// loads in the background): choose a path that exists, and use AfterChoosing to remove it
// when the code under test is to meet a path that vanished.
#pragma once

#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/support/WxTest.h"

class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
  public:
    // `answer` wxID_OK chooses `path`; wxID_CANCEL cancels.
    explicit ExpectFileDialog(const wxString& path, int answer = wxID_OK)
        : mPath(path), mAnswer(answer) {}

    ExpectFileDialog Message(const wxString& message) const {
        ExpectFileDialog e(*this);
        e.mMessage = message;
        return e;
    }
    ExpectFileDialog Wildcard(const wxString& wildcard) const {
        ExpectFileDialog e(*this);
        e.mWildcard = wildcard;
        return e;
    }
    ExpectFileDialog Style(long style) const {
        ExpectFileDialog e(*this);
        e.mStyle = style;
        return e;
    }
    // Runs `action` once the dialog holds the chosen path, before it returns.
    ExpectFileDialog AfterChoosing(std::function<void()> action) const {
        ExpectFileDialog e(*this);
        e.mAfter = std::move(action);
        return e;
    }
    // The starting folder and the proposed file name.
    ExpectFileDialog StartsIn(const wxString& folder, const wxString& name = wxString()) const {
        ExpectFileDialog e(*this);
        e.mFolder = folder;
        e.mName = name;
        return e;
    }

  protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        if (mMessage) {
            EXPECT_EQ(*mMessage, dlg->GetMessage());
        }
        if (mWildcard) {
            EXPECT_EQ(*mWildcard, dlg->GetWildcard());
        }
        if (mStyle) {
            EXPECT_EQ(*mStyle, dlg->GetWindowStyle() &
                                   (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                    wxRESIZE_BORDER | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST))
                << "style " << dlg->GetWindowStyle();
        }
        if (mFolder) {
            EXPECT_EQ(*mFolder, dlg->GetDirectory());
            EXPECT_EQ(*mName, dlg->GetFilename());
        }
        if (mAnswer == wxID_OK) {
            dlg->SetPath(mPath);
            EXPECT_TRUE(WaitFor([&] { return dlg->GetPath() == mPath; }))
                << "the dialog did not take " << mPath << " (does it exist?)";
            if (mAfter) {
                mAfter();
            }
        }
        return mAnswer;
    }
    wxString GetDefaultDescription() const override { return "file dialog for " + mPath; }

  private:
    wxString mPath;
    int mAnswer;
    std::optional<wxString> mMessage;
    std::optional<wxString> mWildcard;
    std::optional<long> mStyle;
    std::optional<wxString> mFolder;
    std::optional<wxString> mName;
    std::function<void()> mAfter;
};
