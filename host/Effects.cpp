#include "host/Effects.h"

Effect::~Effect() = default;

EffectManager& EffectManager::Get() {
    static EffectManager manager;
    return manager;
}

const wxString& EffectManager::RegisterEffect(Effect* effect) {
    // Two effects may share a name (a second run while the first is still returning), so
    // every registration gets an identifier of its own.
    const wxString id = wxString::Format("%s#%lu", effect->GetName(), ++mSerial);
    return mEffects.emplace(id, effect).first->first;
}

void EffectManager::UnregisterEffect(const wxString& id) {
    // `id` may be the registry's own key: copy it before the node goes.
    const wxString key = id;
    mEffects.erase(key);
}

Effect* EffectManager::GetEffect(const wxString& id) const {
    const auto it = mEffects.find(id);
    return it == mEffects.end() ? nullptr : it->second;
}
