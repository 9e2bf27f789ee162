// Effects and the registry that names them, so that a project can apply one by its id.
#pragma once

#include <map>
#include <memory>

#include <wx/string.h>

#include "host/HostApi.h"

class SonavelProject;

class SONAVEL_API Effect {
  public:
    virtual ~Effect();
    virtual wxString GetName() const = 0;
    // Applies the effect; returns when done. Called by SonavelProject::OnEffect.
    virtual bool Apply(SonavelProject& project) = 0;
    // Asks an effect that is being applied to end as soon as it can.
    virtual void Stop() {}
};

class SONAVEL_API EffectManager {
  public:
    static EffectManager& Get();

    // The registry does not own the effect. The returned reference stays valid until the
    // effect is unregistered.
    const wxString& RegisterEffect(Effect* effect);
    // Accepts the very reference that RegisterEffect returned.
    void UnregisterEffect(const wxString& id);
    Effect* GetEffect(const wxString& id) const;
    size_t Count() const { return mEffects.size(); }

  private:
    EffectManager() = default;
    std::map<wxString, Effect*> mEffects;
    unsigned long mSerial = 0;
};
