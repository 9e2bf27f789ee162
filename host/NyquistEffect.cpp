#include "NyquistEffect.h"

NyquistEffect::NyquistEffect(const wxString& name) : mName(name) {}

NyquistEffect::~NyquistEffect() = default;

void NyquistEffect::SetCommand(const wxString& command) { mCommand = command; }

void NyquistEffect::RedirectOutput() { mRedirectOutput = true; }

void NyquistEffect::Stop() { mStopRequested = true; }

bool NyquistEffect::Apply(SonavelProject&) {
    // No interpreter is connected yet: nothing runs, and the caller is told so.
    return false;
}
