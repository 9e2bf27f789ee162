// The host's Nyquist effect: runs a Nyquist script in the stand-alone interpreter (`ny`) when
// applied, and reports the script's value in the project window's status bar.
#pragma once

#include <wx/string.h>

#include "host/Effects.h"
#include "host/HostApi.h"

class NyquistRun;

// The host setting that names the interpreter (a path, or a name looked up on PATH).
inline constexpr const char* kNyquistPathKey = "Sonavel/NyquistPath";

// The interpreter chosen by the host program's command line (--nyquist); it overrides the
// setting. An empty path takes the choice back.
SONAVEL_API void SetNyquistInterpreter(const wxString& path);
// The interpreter a run uses: the command line's, else the setting's, else "ny" from PATH.
SONAVEL_API wxString GetNyquistInterpreter();

class SONAVEL_API NyquistEffect : public Effect {
  public:
    explicit NyquistEffect(const wxString& name);
    ~NyquistEffect() override;

    wxString GetName() const override { return mName; }
    // Runs the command in the interpreter and returns when it has ended, dispatching the
    // toolkit's events meanwhile. True when the script ran to its end without an error.
    bool Apply(SonavelProject& project) override;

    // The Nyquist source to run.
    void SetCommand(const wxString& command);
    // What the script prints goes to std::cout (on the thread that applies the effect)
    // instead of being thrown away.
    void RedirectOutput();
    // Ends a run in progress: the interpreter is signalled at once and killed if it has not
    // gone after a short grace. While the clip is still being handed over, the run is not
    // begun. Does nothing outside a run.
    void Stop() override;

    const wxString& GetCommand() const { return mCommand; }
    bool IsOutputRedirected() const { return mRedirectOutput; }
    // The value of the last run that finished, as the interpreter printed it.
    const wxString& GetResult() const { return mResult; }

  private:
    wxString mName;
    wxString mCommand;
    bool mRedirectOutput = false;
    NyquistRun* mRun = nullptr;  // the run in progress, innermost first
    bool mStopAsked = false;     // Stop came while the clip was being handed over
    wxString mResult;
};
