/*
 * Builds the signature hint at a caret. FindCallAt moves outward from the caret with SignatureOf
 * as its `known` test, so the call it accepts is the innermost one whose name has a non-empty
 * signature. SignatureOf looks in the script's definitions before the reference and sets
 * fromScript to say which one answered. FindHint then fetches that signature once more and asks it
 * which parameter the caret's place fills.
 */
#include "help/CallHint.h"

#include "help/CallAtCaret.h"
#include "help/NyquistReference.h"
#include "help/ScriptDefinitions.h"
#include "help/Signature.h"

namespace {

const Signature* SignatureOf(const std::string& name, const ScriptDefinitions& definitions,
                             const NyquistReference* reference, bool* fromScript) {
    if (const ScriptDefinition* def = definitions.Find(name); def && !def->GetSignature().Empty()) {
        *fromScript = true;
        return &def->GetSignature();
    }
    if (reference) {
        if (const NyquistReference::Entry* entry = reference->Find(name);
            entry && !entry->signature.Empty()) {
            *fromScript = false;
            return &entry->signature;
        }
    }
    return nullptr;
}

}  // namespace

std::string CallHint::Spoken() const {
    if (!signature) {
        return {};
    }
    std::string spoken = signature->Text();
    // A param of -1, or one past the list, gives the signature alone.
    if (param >= 0 && size_t(param) < signature->Params().size()) {
        spoken += " \u2014 argument: " + signature->Params()[size_t(param)].name;
    }
    return spoken;
}

std::optional<CallHint> FindHint(const GapText& text, const ParenIndex& index, long pos,
                                 const ScriptDefinitions& definitions,
                                 const NyquistReference* reference) {
    bool fromScript = false;
    const std::optional<CallAtCaret> call =
        FindCallAt(text, index, pos, [&](const std::string& name) {
            return SignatureOf(name, definitions, reference, &fromScript) != nullptr;
        });
    if (!call) {
        return std::nullopt;
    }
    CallHint hint;
    // `known` accepted this name, so the lookup cannot return null. It is repeated to obtain the
    // pointer, and it sets fromScript for this name.
    hint.signature = SignatureOf(call->name, definitions, reference, &fromScript);
    hint.fromScript = fromScript;
    hint.open = call->open;
    hint.param = hint.signature->ParamFor(call->place);
    return hint;
}
