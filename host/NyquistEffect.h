// The host's Nyquist effect: runs a Nyquist script in the interpreter when applied.
#pragma once

#include <memory>

#include <wx/string.h>

#include "Effects.h"
#include "HostApi.h"

class SONAVEL_API NyquistEffect : public Effect {
public:
    explicit NyquistEffect(const wxString& name);
    ~NyquistEffect() override;

    wxString GetName() const override { return mName; }
    bool Apply(SonavelProject& project) override;

    // The Nyquist source to run.
    void SetCommand(const wxString& command);
    // What the script prints goes to std::cout (on the thread that applies the effect)
    // instead of being thrown away.
    void RedirectOutput();
    void Stop() override;

    const wxString& GetCommand() const { return mCommand; }
    bool IsOutputRedirected() const { return mRedirectOutput; }

private:
    wxString mName;
    wxString mCommand;
    bool mRedirectOutput = false;
    bool mStopRequested = false;
};
