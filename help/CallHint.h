// The signature hint at a caret: the innermost call whose name the script or the installed
// reference knows (the script's own definition first), its signature, and the parameter the
// caret's argument fills. Asked at every caret move, so it reads only what the paren index
// points it to (CallAtCaret.h). Needs no display.
#pragma once

#include <optional>
#include <string>

class GapText;
class NyquistReference;
class ParenIndex;
class ScriptDefinitions;
class Signature;

struct CallHint {
    const Signature* signature = nullptr;  // owned by the definitions or the reference
    int param = -1;                        // the marked parameter; -1 for none
    bool fromScript = false;
    long open = -1;  // the call's '('
    // The hint in words, for a screen reader and the tests:
    // "(osc pitch [duration table phase]) — argument: duration".
    std::string Spoken() const;
};

// `reference` may be null (not read yet).
std::optional<CallHint> FindHint(const GapText& text, const ParenIndex& index, long pos,
                                 const ScriptDefinitions& definitions,
                                 const NyquistReference* reference);
