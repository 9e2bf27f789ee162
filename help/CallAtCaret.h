// What the text says around a caret, read from the editor's copy of the text and its paren
// index: the innermost call whose name is known and the caret's argument in it, the word at
// the caret. Only the text between the call's '(' and the caret is read, nested forms stepped
// over by the index, never the whole text. Needs no display.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "help/Signature.h"

class GapText;
class ParenIndex;

struct CallAtCaret {
    long open = -1;    // the call's '('
    std::string name;  // as written (the scan's bytes: exact for ASCII)
    ArgumentPlace place;
};

// The innermost call around `pos` whose name `known` accepts (going out through calls it does
// not know, at most `maxLevels`); none when the caret is in a string or a comment, or no call
// around it is known. The count of arguments stops after `maxRead` characters of one call
// (the place is then ArgumentPlace::kUnknown).
std::optional<CallAtCaret> FindCallAt(const GapText& text, const ParenIndex& index, long pos,
                                      const std::function<bool(const std::string&)>& known,
                                      int maxLevels = 64, size_t maxRead = 1 << 16);

// Whether `c` (a scan byte) ends a Lisp symbol.
bool EndsSymbol(char c);

// The symbol around `pos`: [*from, *to) with the caret inside or at either end; false (and
// nothing set) if there is none. Quote marks before a symbol are no part of it.
bool SymbolAround(const GapText& text, long pos, long* from, long* to);
