// The workbench fixture for the file, find and font tests: a shown window, a folder for
// scripts, and a guard against dialogs nobody expected.
#pragma once

#include <memory>

#include "tests/files/FilesFixture.h"
#include "tests/files/NoStrayDialogs.h"
#include "tests/support/BenchTest.h"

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
