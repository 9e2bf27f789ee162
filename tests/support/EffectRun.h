// Runs of the host's Nyquist effect through the real `ny`, applied by a project the way the
// workbench applies them, with std::cout carried into an output view of the test's own.
#pragma once

#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "editor/NyqTextCtrl.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "run/NyqRedirector.h"
#include "tests/support/WxTest.h"

struct Outcome {
    bool ok = false;
    wxString output;  // the output view's whole text
    wxString status;  // the project window's status bar
};

class EffectRunTest : public WxTest {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        SetNyquistInterpreter("");
        mProject = new SonavelProject("Project");
        SetActiveProject(mProject);
        mFrame = new wxFrame(nullptr, wxID_ANY, "Output");
        mView = new NyqTextCtrl(mFrame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
        mFrame->Show();
    }
    void TearDown() override {
        SetNyquistInterpreter("");
        SetActiveProject(nullptr);
        WxTest::TearDown();
    }

    // Applies `script` as the workbench does. `during` is called every few milliseconds while
    // the run is under way (never re-entered); a run that takes too long is stopped and fails.
    // `marks` filters the output as Kettova's own additions to a run do.
    Outcome RunEffect(const wxString& script,
                      const std::function<void(NyquistEffect&)>& during = {}, bool redirect = true,
                      RunMarkFilter* marks = nullptr) {
        using Clock = std::chrono::steady_clock;
        NyquistEffect effect("Kettova");
        const wxString& id = EffectManager::Get().RegisterEffect(&effect);
        effect.SetCommand(script);
        if (redirect) {
            effect.RedirectOutput();
        }
        const Clock::time_point start = Clock::now();
        bool busy = false;
        bool overdue = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (busy) {
                return;
            }
            busy = true;
            if (!overdue && Clock::now() - start > std::chrono::seconds(30)) {
                overdue = true;
                ADD_FAILURE() << "the run did not end by itself: stopping it";
                effect.Stop();
            }
            if (during) {
                during(effect);
            }
            busy = false;
        });
        timer.Start(5);
        Outcome outcome;
        if (redirect) {
            NyqRedirector redirector(mView, nullptr, OutputLimits(), marks);
            outcome.ok = mProject->OnEffect(id, 0);
        } else {
            outcome.ok = mProject->OnEffect(id, 0);
        }
        timer.Stop();
        EffectManager::Get().UnregisterEffect(id);
        outcome.output = mView->GetValue();
        outcome.status = mProject->GetStatusBar()->GetStatusText();
        return outcome;
    }

    SonavelProject* mProject = nullptr;
    wxFrame* mFrame = nullptr;
    NyqTextCtrl* mView = nullptr;
};
