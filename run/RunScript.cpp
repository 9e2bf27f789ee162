// Go and Stop: the script runs as the host's Nyquist effect on the active project, with what
// it prints carried into the output view.
#include <memory>
#include <string>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "bench/plot/PlotWindow.h"
#include "editor/NyqTextCtrl.h"
#include "host/AudioIO.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "run/NyqRedirector.h"
#include "run/RunAdditions.h"
#include "run/RunPlots.h"

void Kettova::OnRunGo(wxCommandEvent&) {
    // A new run: the last one's locations go, and a script that cannot be read whole is not
    // run at all (the check says why and where).
    ForgetErrors();
    if (!CheckBalanceBeforeRun()) {
        return;
    }
    const wxString script = mScriptEditor->GetValue();
    RunWithAdditions(
        [this, &script](RunAdditions& additions, std::string* command, std::string* why) {
            AddRunParts(additions);
            return additions.BuildCommand(std::wstring_view(script.wc_str(), script.length()),
                                          command, why);
        },
        [this](const std::string& why) {
            mOutputView->AppendText(
                wxString::Format(_("Cannot run the script: %s\n"), wxString::FromUTF8(why)));
        });
}

void Kettova::RunWithAdditions(const RunBuilder& build,
                               const std::function<void(const std::string& why)>& cannot) {
    // A second Go after Stop may come while the first run is still returning: each
    // invocation owns its own effect, and the outer one is current again when this returns.
    NyquistEffect* const outer = mRunEffect;
    auto* effect = new NyquistEffect("Kettova");
    mRunEffect = effect;
    EffectManager& registry = EffectManager::Get();
    const wxString& id = registry.RegisterEffect(effect);
    effect->RedirectOutput();

    if (SonavelProject* project = GetActiveProject()) {
        // What Kettova adds to the run lives in its own folder, made afresh for this run and
        // gone with it (also when the run is stopped).
        RunAdditions additions;
        std::string why;
        std::string command;
        const bool ready = additions.Open(&why) && build(additions, &command, &why);
        if (!ready) {
            cannot(why);
        } else {
            effect->SetCommand(wxString::FromUTF8(command));
            bool applied = false;
            {
                // The Plot window stays usable: the run's plots can be read while it goes on.
                wxWindowDisabler others(this, mPlotWindow);
                NyqRedirector redirector(mOutputView, &mOutputLinesDropped, OutputLimits(),
                                         &additions.Filter());
                mIsRunning = true;
                UpdateWindowUI(wxUPDATE_UI_NONE);
                applied = project->OnEffect(id, 0);
                mIsRunning = false;
                UpdateWindowUI(wxUPDATE_UI_NONE);
            }
            additions.End(applied);
        }
    }

    // Raising shows a hidden window on GTK: one closed during the run stays closed.
    if (IsShown()) {
        Raise();
    }
    registry.UnregisterEffect(id);
    delete effect;
    mRunEffect = outer;
}

void Kettova::AddRunParts(RunAdditions& additions) {
    // Each feature that adds something to a run adds its part here (RunAdditions.h).
    AddErrorPart(additions);
    // ---- plots: the run's plots only; its first opens the Plot window ----
    ClearPlots();
    AddPlotPart(additions,
                [this](std::shared_ptr<const PlotData> plot) { ShowPlot(std::move(plot)); });
}

void Kettova::OnRunStop(wxCommandEvent&) {
    StopRun();
}

void Kettova::StopRun() {
    mIsRunning = false;
    if (mRunEffect) {
        mRunEffect->Stop();
    }
}

void Kettova::OnUpdateRunItems(wxUpdateUIEvent&) {
    bool go = false;
    bool stop = false;
    if (!(GetActiveProject() && gAudioIO && gAudioIO->IsBusy())) {
        const bool script = mScriptEditor->GetLastPosition() > 0;
        go = script && !mIsRunning;
        stop = script && mIsRunning;
    }
    // Set here on the menu bar and the toolbar, so that Go's one event also sets Stop.
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(IDM_RUN_GO, go);
        bar->Enable(IDM_RUN_STOP, stop);
    }
    if (wxToolBar* tools = GetToolBar()) {
        tools->EnableTool(IDM_RUN_GO, go);
        tools->EnableTool(IDM_RUN_STOP, stop);
    }
}
