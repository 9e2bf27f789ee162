// The active project: the host's document window with its menu bar, its command manager
// and the one operation that applies an effect to it.
#pragma once

#include <functional>
#include <memory>

#include <wx/frame.h>

#include "HostApi.h"

class CommandManager;
class Effect;

class SONAVEL_API SonavelProject : public wxFrame {
public:
    explicit SonavelProject(const wxString& title);
    ~SonavelProject() override;

    CommandManager* GetCommandManager() { return mCommandManager.get(); }

    // Applies the registered effect `id` and returns when it has finished. The toolkit's
    // events are dispatched meanwhile, so the caller's windows stay alive and responsive.
    bool OnEffect(const wxString& id, int flags);

    // Replaces how OnEffect applies an effect (by default: Effect::Apply). Lets the host
    // program, or a test standing in for the audio side, take over; an empty function goes
    // back to the default.
    using EffectApplier = std::function<bool(Effect& effect, SonavelProject& project)>;
    void SetEffectApplier(EffectApplier applier) { mApplier = std::move(applier); }

    // How many OnEffect calls are under way (runs can nest: Go again after Stop).
    int GetRunningEffects() const { return mRunningEffects; }
    // Asks every effect that is being applied to this project to stop.
    void StopRunningEffects();

    // The status bar is the project's own: it also tells assistive technologies what it shows.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;

private:
    std::unique_ptr<CommandManager> mCommandManager;
    EffectApplier mApplier;
    int mRunningEffects = 0;
};

SONAVEL_API SonavelProject* GetActiveProject();
SONAVEL_API void SetActiveProject(SonavelProject* project);
