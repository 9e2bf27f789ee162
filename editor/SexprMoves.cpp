#include "editor/SexprMoves.h"

namespace {

// Among all matched pairs, the one that `takes` accepts and that `before` puts first; a key of
// -1 when there is none. One pass over the pairs in their own order, as each move asks.
template <typename Takes, typename Before>
ParenMap::Entry ChoosePair(const ParenMap& pairs, Takes takes, Before before) {
    ParenMap::Entry best{-1, -1};
    for (const ParenMap::Entry e : pairs) {
        if (takes(e) && (best.key < 0 || before(e, best))) {
            best = e;
        }
    }
    return best;
}

bool Outer(const ParenMap::Entry& a, const ParenMap::Entry& b) {
    return a.key < b.key;
}
bool Inner(const ParenMap::Entry& a, const ParenMap::Entry& b) {
    return a.key > b.key;
}

}  // namespace

std::optional<SexprPlace> MoveToPair(wchar_t before, long open, long close) {
    if (before == '(') {
        return SexprPlace{open + 1, open, close};
    }
    if (before == ')') {
        return SexprPlace{close + 1, open, close};
    }
    return std::nullopt;
}

std::optional<SexprPlace> MoveBySexpr(SexprMove move, const ParenMap& openToClose, wchar_t before,
                                      const SexprPlace& now) {
    if (now.open < 0) {
        return std::nullopt;
    }
    const long r = now.open;
    auto encloses = [r](const ParenMap::Entry& e) { return e.key < r && r < e.value; };
    ParenMap::Entry target{-1, -1};
    switch (move) {
        case SexprMove::Match:
            // The same pair, the caret after its other paren.
            if (before == '(') {
                return SexprPlace{now.close + 1, now.open, now.close};
            }
            if (before == ')') {
                return SexprPlace{now.open + 1, now.open, now.close};
            }
            return std::nullopt;
        case SexprMove::Top:
            target = ChoosePair(openToClose, encloses, Outer);
            break;
        case SexprMove::Higher:
            target = ChoosePair(openToClose, encloses, Inner);
            break;
        case SexprMove::Previous:
            target = ChoosePair(
                openToClose, [r](const ParenMap::Entry& e) { return e.key < r; }, Inner);
            break;
        case SexprMove::Next:
            target = ChoosePair(
                openToClose, [r](const ParenMap::Entry& e) { return e.key > r; }, Outer);
            break;
    }
    if (target.key < 0) {
        return std::nullopt;
    }
    return MoveToPair(before, target.key, target.value);
}
