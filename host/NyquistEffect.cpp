#include "NyquistEffect.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include "NyquistRun.h"
#include "Prefs.h"
#include "Project.h"

namespace {
wxString gNyquistOverride;
}  // namespace

void SetNyquistInterpreter(const wxString& path) {
    gNyquistOverride = path;
}

namespace {

// The interpreter, and where the choice came from when it was not the default.
wxString ChooseInterpreter(wxString* origin) {
    if (!gNyquistOverride.empty()) {
        *origin = _("given by --nyquist");
        return gNyquistOverride;
    }
    wxString setting;
    if (gPrefs && gPrefs->Read(kNyquistPathKey, &setting) && !setting.empty()) {
        *origin = wxString::Format(_("set in %s"), kNyquistPathKey);
        return setting;
    }
    origin->clear();
    return "ny";
}

}  // namespace

wxString GetNyquistInterpreter() {
    wxString origin;
    return ChooseInterpreter(&origin);
}

NyquistEffect::NyquistEffect(const wxString& name) : mName(name) {}

NyquistEffect::~NyquistEffect() = default;

void NyquistEffect::SetCommand(const wxString& command) {
    mCommand = command;
}

void NyquistEffect::RedirectOutput() {
    mRedirectOutput = true;
}

void NyquistEffect::Stop() {
    if (mRun) {
        mRun->Stop();
    }
}

bool NyquistEffect::Apply(SonavelProject& project) {
    // The project window may be closed while the script runs.
    wxWeakRef<SonavelProject> window(&project);
    const auto status = [&window](const wxString& text) {
        if (window && window->GetStatusBar()) {
            window->SetStatusText(text);
        }
    };
    status(_("Running the Nyquist script..."));

    wxString origin;
    const wxString interpreter = ChooseInterpreter(&origin);
    NyquistRun run(mRedirectOutput);
    NyquistRun* const outer = mRun;
    mRun = &run;
    const NyquistRun::Result result = run.Execute(interpreter, origin, mCommand);
    mRun = outer;

    if (result.outcome == NyquistRun::Outcome::Finished) {
        mResult = result.value;
    }
    status(result.message);
    return result.outcome == NyquistRun::Outcome::Finished;
}
