// Go and Stop: the script runs as the host's Nyquist effect on the active project, with what
// it prints carried into the output view.
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "host/AudioIO.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "run/NyqRedirector.h"

void Kettova::OnRunGo(wxCommandEvent&) {
    // A second Go after Stop may come while the first run is still returning: each
    // invocation owns its own effect, and the outer one is current again when this returns.
    NyquistEffect* const outer = mRunEffect;
    auto* effect = new NyquistEffect("Kettova");
    mRunEffect = effect;
    EffectManager& registry = EffectManager::Get();
    const wxString& id = registry.RegisterEffect(effect);
    effect->SetCommand(mScriptEditor->GetValue());
    effect->RedirectOutput();

    if (SonavelProject* project = GetActiveProject()) {
        wxWindowDisabler others(this);
        NyqRedirector redirector(mOutputView, &mOutputLinesDropped);
        mIsRunning = true;
        UpdateWindowUI(wxUPDATE_UI_NONE);
        project->OnEffect(id, 0);
        mIsRunning = false;
        UpdateWindowUI(wxUPDATE_UI_NONE);
    }

    // Raising shows a hidden window on GTK: one closed during the run stays closed.
    if (IsShown()) {
        Raise();
    }
    registry.UnregisterEffect(id);
    delete effect;
    mRunEffect = outer;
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
