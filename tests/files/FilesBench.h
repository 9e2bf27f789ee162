// The workbench fixture for the file, find and font tests: a shown window, a folder for
// scripts, and a guard that fails the test (instead of hanging it) when a modal dialog shows
// that no wxTEST_DIALOG expected.
#pragma once

#include <memory>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "BenchTest.h"
#include "FilesFixture.h"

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

class FilesBench : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        mGuard.Register();
        mFolder = TempDir() + "/scripts";
        wxFileName::Mkdir(mFolder);
    }
    void TearDown() override {
        mGuard.Unregister();
        BenchTest::TearDown();
    }

public:
    // (Public, so that tables of cases can drive the fixture from lambdas.)
    // A new shown window, which the probe `p` then looks into.
    void Start(bool show = true) {
        w = MakeWindow(show);
        p = std::make_unique<KettovaProbe>(w);
    }
    // Destroys the window as code 3 does.
    void Finish() {
        DestroyWindow(w);
        w = nullptr;
        p.reset();
    }
    NyqTextCtrl* Script() const { return p->ScriptEditor(); }
    wxString Path(const wxString& name) const { return mFolder + "/" + name; }

    NoStrayDialogs mGuard;
    wxString mFolder;
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
};
