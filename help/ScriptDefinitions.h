// The functions and macros a script defines itself: each "(defun name (params...) ...)" and
// "(defmacro ...)" in code (not in strings or comments, as the paren index knows), with its
// name and argument list as a signature. Needs no display.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "help/Signature.h"

class GapText;
class ParenIndex;

struct ScriptDefinition {
    std::string name;    // lower case
    std::string header;  // the name and the parameter list as written: "(name params...)"
    long open = -1;      // the '(' of the defun
    long nameAt = -1;    // where the name starts
    long nameEnd = -1;

    // The header as a signature, whitespace folded; worked out at the first call (a long
    // script has thousands of definitions, a hint asks for one).
    const Signature& GetSignature() const;

  private:
    mutable bool mParsed = false;
    mutable Signature mSignature;
};

// In the order of the text. A definition whose parameter list is not closed yet (still being
// typed) is left out. Reads the text once (it looks for "(def"), so it is for a pause in the
// typing, not for every key.
std::vector<ScriptDefinition> FindScriptDefinitions(const GapText& text, const ParenIndex& index);

// A text's definitions by name: the last of a name wins, as it does when the script runs.
class ScriptDefinitions {
  public:
    void Assign(std::vector<ScriptDefinition> all);
    // Null if the script defines no `name` (any case).
    const ScriptDefinition* Find(std::string_view name) const;
    const std::vector<ScriptDefinition>& All() const { return mAll; }

  private:
    std::vector<ScriptDefinition> mAll;
    std::unordered_map<std::string, size_t> mByName;
};
