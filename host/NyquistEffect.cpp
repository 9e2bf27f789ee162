#include "host/NyquistEffect.h"

#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <iostream>

#include "host/Prefs.h"
#include "host/Project.h"
#include "host/audio/Clip.h"
#include "host/audio/LongWork.h"
#include "host/audio/ResultRules.h"
#include "host/audio/TrackExchange.h"
#include "host/nyquist/NyquistRun.h"
#include "host/nyquist/NyquistRunFolder.h"

namespace {
wxString gNyquistOverride;

// The project's status bar says how long the run has taken, second by second, while it
// runs; the field is cleared when it ends.
class RunClock {
  public:
    explicit RunClock(const wxWeakRef<SonavelProject>& window)
        : mWindow(window), mStart(std::chrono::steady_clock::now()) {
        mTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Show(); });
        Show();
        mTimer.Start(kTickMs);
    }
    ~RunClock() {
        mTimer.Stop();
        if (mWindow && mWindow->GetStatusBar()) {
            mWindow->SetStatusText(wxString(), SonavelProject::kWorkField);
        }
    }
    RunClock(const RunClock&) = delete;
    RunClock& operator=(const RunClock&) = delete;

  private:
    // Often enough that each second shows.
    static constexpr int kTickMs = 200;

    void Show() {
        if (!mWindow || !mWindow->GetStatusBar()) {
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
        const wxString text = wxString::Format(_("Running: %s"), FormatElapsed(seconds));
        if (mWindow->GetStatusBar()->GetStatusText(SonavelProject::kWorkField) != text) {
            mWindow->SetStatusText(text, SonavelProject::kWorkField);
        }
    }

    const wxWeakRef<SonavelProject>& mWindow;
    std::chrono::steady_clock::time_point mStart;
    wxTimer mTimer;
};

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
    } else {
        mStopAsked = true;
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
    mStopAsked = false;
    // From the hand-over of the clip to the sound taken back.
    const RunClock clock(window);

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

    // The project's audio goes to the script as *track*, and a sound it returns comes back;
    // a long clip shows the progress of its hand-over, which Cancel ends before the run.
    const ClipPtr clip = project.GetClip();
    TrackExchange exchange;
    bool prepared = false;
    LongWork handOver(&project, mName, _("Handing the audio to the Nyquist script..."));
    if (!handOver.Run([&](const LongWork::Step& step) {
            prepared = exchange.Prepare(clip, folder, &why, step);
        })) {
        why = _("The Nyquist script was not run: the hand-over of the audio was cancelled.");
    }
    if (!prepared) {
        tell(why);
        status(why);
        return false;
    }
    // The host quits, say: the run is not begun.
    if (mStopAsked) {
        status(_("Nyquist script stopped"));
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
        ScriptValue value;
        LongWork takeBack(window, mName, _("Taking back the Nyquist script's sound..."));
        if (!takeBack.Run([&](const LongWork::Step& step) {
                value = exchange.TakeBack(result.value, clip ? clip->GetName() : "Nyquist", step);
                // Making the clip's summary takes a moment too: a Cancel meanwhile still counts.
                if (value.clip) {
                    step(value.clip->GetFrames(), value.clip->GetFrames());
                }
            })) {
            value.clip.reset();
            value.readError =
                _("The Nyquist script's sound was not taken back (cancelled); the audio is "
                  "unchanged.");
        }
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
