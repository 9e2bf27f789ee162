#include "host/NyquistEffect.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <iostream>

#include "host/Prefs.h"
#include "host/Project.h"
#include "host/audio/ResultRules.h"
#include "host/audio/TrackExchange.h"
#include "host/nyquist/NyquistRun.h"
#include "host/nyquist/NyquistRunFolder.h"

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

    const auto tell = [this](const wxString& line) {
        if (mRedirectOutput) {
            std::cout << line.utf8_str() << '\n';
            std::cout.flush();
        }
    };

    // One private folder holds everything of the run: the script, the interpreter's working
    // folder, the clip handed to it and the sound it hands back.
    NyquistRunFolder::RemoveAbandoned();
    NyquistRunFolder folder;
    std::string folderWhy;
    wxString why;
    if (!folder.Create(&folderWhy)) {
        why =
            wxString::Format(_("Cannot run the Nyquist script: %s"), wxString::FromUTF8(folderWhy));
        tell(why);
        status(why);
        return false;
    }

    // The project's audio goes to the script as *track*, and a sound it returns comes back.
    const ClipPtr clip = project.GetClip();
    TrackExchange exchange;
    if (!exchange.Prepare(clip, folder, &why)) {
        tell(why);
        status(why);
        return false;
    }

    wxString origin;
    const wxString interpreter = ChooseInterpreter(&origin);
    NyquistRun run(mRedirectOutput);
    run.SetDriverHooks(exchange.Preamble(), exchange.Epilogue());
    NyquistRun* const outer = mRun;
    mRun = &run;
    const NyquistRun::Result result = run.Execute(interpreter, origin, mCommand, &folder);
    mRun = outer;

    bool tookBack = true;
    if (result.outcome == NyquistRun::Outcome::Finished) {
        mResult = result.value;
        const ScriptValue value =
            exchange.TakeBack(result.value, clip ? clip->GetName() : "Nyquist");
        const ResultAction action = DecideResult(value);
        // A sound the project could not take (stopped while it was saved, three channels)
        // is not a finished application of the effect.
        tookBack = value.sounds == 0 || value.clip != nullptr;
        if (action.alsoInOutput) {
            tell(action.status);
        }
        if (action.replaceWith && window) {
            window->ChangeClip(action.replaceWith, mName);
        }
        status(action.status);
    } else if (result.outcome == NyquistRun::Outcome::ScriptError && !clip &&
               IsMissingTrack(result.message)) {
        tell(NoAudioMessage());
        status(NoAudioMessage());
    } else {
        status(result.message);
    }
    return result.outcome == NyquistRun::Outcome::Finished && tookBack;
}
