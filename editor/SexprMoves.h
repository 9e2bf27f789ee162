// The five S-expression moves of the script editor as pure functions of the paren index: from
// the highlighted pair, the caret and the character before it, to where the caret goes and
// which pair is highlighted then. The control only reads its state in and applies the result.
#pragma once

#include <optional>

#include "editor/ParenScan.h"

// The caret and the highlighted pair (open and close -1 when none).
struct SexprPlace {
    long caret;
    long open;
    long close;
    bool operator==(const SexprPlace& o) const {
        return caret == o.caret && open == o.open && close == o.close;
    }
};

enum class SexprMove { Match, Top, Higher, Previous, Next };

// The last step of the four moves to another pair: with the caret after a '(' it lands after
// the pair's open paren, after a ')' after its close paren; after anything else (`before` is
// the character before the caret, 0 at the start) nothing happens.
std::optional<SexprPlace> MoveToPair(wchar_t before, long open, long close);

// Where `move` goes from `now` over the pairs of `openToClose`; nothing when it has no target
// (no pair highlighted, no enclosing, previous or next pair, no paren before the caret). Every
// move starts from the open paren of the highlighted pair, whichever paren the caret follows.
std::optional<SexprPlace> MoveBySexpr(SexprMove move, const ParenMap& openToClose, wchar_t before,
                                      const SexprPlace& now);
