#include "editor/ParenIndex.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace {

using Entry = ParenMap::Entry;

}  // namespace

ParenIndex::ParenIndex(ParenMap& openToClose, ParenMap& closeToOpen, size_t minBlock,
                       size_t maxBlock)
    : mOpenToClose(openToClose),
      mCloseToOpen(closeToOpen),
      mMinBlock(minBlock),
      mMaxBlock(std::max(minBlock, maxBlock)) {}

void ParenIndex::NoteEdit(size_t pos, size_t removed, size_t inserted) {
    if (!mDirty) {
        mDirty = true;
        mLo = pos;
        mOldHi = pos + removed;
        mNewHi = pos + inserted;
        return;
    }
    // The characters between the changed range and this edit are the old ones.
    const size_t end = std::max(mNewHi, pos + removed);
    mOldHi += end - mNewHi;
    mNewHi = end + inserted - removed;
    mLo = std::min(mLo, pos);
}

void ParenIndex::Refresh(const GapText& text) {
    if (!mValid) {
        Rebuild(text);
    } else if (mDirty) {
        Update(text, mLo, mOldHi - mLo, mNewHi - mLo);
    }
    mDirty = false;
}

void ParenIndex::Feed(const GapText& text, size_t from, size_t n) {
    while (n > 0) {
        const std::string_view piece = text.PieceAt(from);
        const size_t take = std::min(n, piece.size());
        mScanner.Feed(piece.data(), take);
        from += take;
        n -= take;
    }
}

void ParenIndex::FeedCutting(const GapText& text, size_t from, size_t to,
                             std::vector<Block>& blocks) {
    while (from < to) {
        // Up to the least length in one go, then a scan block (64) at a time looking for a
        // place where no paren is open.
        const size_t length = blocks.back().length;
        const size_t step = std::min<size_t>(64, mMinBlock);
        const size_t n = std::min(to - from, length < mMinBlock ? mMinBlock - length : step);
        Feed(text, from, n);
        from += n;
        blocks.back().length += n;
        if (from < to && blocks.back().length >= mMinBlock &&
            (mScanner.Depth() == 0 || blocks.back().length >= mMaxBlock)) {
            blocks.push_back({0, mScanner.Depth(), mScanner.LexState()});
        }
    }
}

void ParenIndex::TakeLeftOpen(ParenMap& opens, ParenMap& left, ParenScanner& scanner) {
    left.Clear();
    // The scan keeps room for every paren; enough for these too.
    left.mEntries.resize(std::max(left.mEntries.size(), scanner.Depth()));
    for (const Entry e : opens) {
        if (e.value < 0) {
            left.mEntries[left.mSize++] = e;
        }
    }
    scanner.End();
}

void ParenIndex::Rebuild(const GapText& text) {
    mScanner.Resume(mOpenToClose, mCloseToOpen, &mUnmatchedCloses, 0, {});
    mBlocks.assign(1, Block{0, 0, {}});
    FeedCutting(text, 0, text.Length(), mBlocks);
    mEndLex = mScanner.LexState();
    TakeLeftOpen(mOpenToClose, mUnmatchedOpens, mScanner);
    mValid = true;
}

void ParenIndex::Update(const GapText& text, size_t pos, size_t removed, size_t inserted) {
    const long delta = long(inserted) - long(removed);
    const size_t newTotal = text.Length();

    // The block the edit starts in, and back from there to a block that starts with no paren
    // open: the scan starts again there, with nothing on its stack (block 0 is one).
    size_t k = 0, startK = 0;
    while (k + 1 < mBlocks.size() && startK + mBlocks[k].length <= pos) {
        startK += mBlocks[k].length;
        ++k;
    }
    size_t j = k, start = startK;
    while (mBlocks[j].depth != 0) {
        --j;
        start -= mBlocks[j].length;
    }
    // The first old block starting after the edit: from its start on the text is the old one
    // moved by delta, so the scan may meet its old state there.
    size_t m = k + 1, oldAt = startK + mBlocks[k].length;
    while (m < mBlocks.size() && oldAt < pos + removed) {
        oldAt += mBlocks[m].length;
        ++m;
    }

    mScanner.Resume(mRunOpens, mRunCloses, &mRunStrays, long(start), mBlocks[j].lex);
    mRunBlocks.assign(1, Block{0, 0, mBlocks[j].lex});
    const size_t firstMeet = m < mBlocks.size() ? size_t(long(oldAt) + delta) : newTotal;
    FeedCutting(text, start, firstMeet, mRunBlocks);

    // From here on old blocks, one by one, until the scan meets the old state: the same
    // lexical state, and either no paren open in both, or no old paren open here ever closed
    // later and no stray ')' later (the rest then pairs among itself whatever is open here).
    size_t at = firstMeet;
    size_t oldStop = oldAt;  // in the old text
    size_t reuseFrom = m;    // the first old block kept
    long depthDelta = 0;
    for (;;) {
        if (reuseFrom == mBlocks.size()) {
            oldStop = newTotal - delta;
            break;
        }
        const Block& old = mBlocks[reuseFrom];
        if (mScanner.LexState() == old.lex) {
            const size_t depth = mScanner.Depth();
            if (depth == 0 && old.depth == 0) {
                break;
            }
            const ParenMap& strays = mUnmatchedCloses;
            const bool noStrayLater =
                strays.empty() ||
                strays.Real(strays.mEntries[strays.mSize - 1].key) < long(oldStop);
            if (noStrayLater && old.depth == mUnmatchedOpens.LowerBound(long(oldStop))) {
                depthDelta = long(depth) - long(old.depth);
                break;
            }
        }
        mRunBlocks.push_back({0, mScanner.Depth(), mScanner.LexState()});
        Feed(text, at, old.length);
        mRunBlocks.back().length = old.length;
        at += old.length;
        oldStop += old.length;
        ++reuseFrom;
    }
    // A scan that met the old state before the end leaves the end as it was.
    if (reuseFrom == mBlocks.size()) {
        mEndLex = mScanner.LexState();
    }
    TakeLeftOpen(mRunOpens, mRunLeftOpen, mScanner);

    // The old entries of the rescanned stretch [start, oldStop), in the four maps.
    ParenMap* const maps[4] = {&mOpenToClose, &mCloseToOpen, &mUnmatchedOpens, &mUnmatchedCloses};
    const ParenMap* const fresh[4] = {&mRunOpens, &mRunCloses, &mRunLeftOpen, &mRunStrays};
    size_t lo[4], hi[4];
    for (int i = 0; i < 4; ++i) {
        lo[i] = maps[i]->LowerBound(long(start));
        hi[i] = maps[i]->LowerBound(long(oldStop));
    }

    // Often (typing in code, comments or strings) the stretch holds the same parens, paired
    // the same, only moved: then only the positions after the edit move.
    const long editEnd = long(pos + removed);
    auto moved = [&](int32_t x, int32_t* out) {
        if (x < long(pos)) {
            *out = x;
            return true;
        }
        if (x < editEnd) {
            return false;
        }
        *out = int32_t(x + delta);
        return true;
    };
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) {
        if (hi[i] - lo[i] != fresh[i]->size()) {
            same = false;
            break;
        }
        const Entry* f = fresh[i]->mEntries.data();
        for (size_t e = lo[i]; e < hi[i]; ++e, ++f) {
            const Entry old = maps[i]->Real(maps[i]->mEntries[e]);
            int32_t key, value = -1;
            if (!moved(old.key, &key) || (old.value >= 0 && !moved(old.value, &value)) ||
                key != f->key || value != f->value) {
                same = false;
                break;
            }
        }
    }
    if (same) {
        Shift(long(pos), editEnd, delta);
    } else {
        for (int i = 0; i < 4; ++i) {
            Splice(*maps[i], lo[i], hi[i], *fresh[i], delta);
        }
    }

    // The blocks: the rescanned ones replace the old ones up to the first kept one.
    if (mRunBlocks.back().length == 0 && (reuseFrom < mBlocks.size() || mRunBlocks.size() > 1)) {
        mRunBlocks.pop_back();
    }
    if (depthDelta != 0) {
        for (size_t b = reuseFrom; b < mBlocks.size(); ++b) {
            mBlocks[b].depth = size_t(long(mBlocks[b].depth) + depthDelta);
        }
    }
    mBlocks.erase(mBlocks.begin() + long(j), mBlocks.begin() + long(reuseFrom));
    mBlocks.insert(mBlocks.begin() + long(j), mRunBlocks.begin(), mRunBlocks.end());
}

void ParenIndex::Shift(long gapFrom, long from, long by) {
    if (by == 0) {
        return;
    }
    ParenMap* const maps[4] = {&mOpenToClose, &mCloseToOpen, &mUnmatchedOpens, &mUnmatchedCloses};
    // All four carry the same pending shift. It can take this one too if the entries it
    // moves are exactly the ones this one moves (typing on at one place).
    bool merges = maps[0]->mShiftBy != 0;
    for (ParenMap* map : maps) {
        if (!merges) {
            break;
        }
        const Entry* first = map->mEntries.data();
        const Entry* last = first + map->mSize;
        const int32_t shiftFrom = map->mShiftFrom;
        const size_t pending =
            size_t(std::lower_bound(first, last, shiftFrom,
                                    [](const Entry& e, int32_t k) { return e.key < k; }) -
                   first);
        merges = pending == map->LowerBound(from) && pending == map->LowerBound(gapFrom);
    }
    for (ParenMap* map : maps) {
        if (merges) {
            map->mShiftBy = int32_t(map->mShiftBy + by);
        } else {
            map->ApplyShift();
            map->mShiftFrom = int32_t(from);
            map->mShiftBy = int32_t(by);
        }
    }
}

void ParenIndex::Splice(ParenMap& map, size_t lo, size_t hi, const ParenMap& fresh, long by) {
    // In place and in one pass: the entries before the stretch take any pending shift, the
    // stretch [lo, hi) gives way to `fresh`, the entries after it take the pending shift and
    // `by`. They are moved along the vector only when the number of entries changes; a fresh
    // vector for every ')' typed cost more than the whole scan it spares.
    const size_t oldSize = map.mSize;
    const size_t newSize = oldSize - (hi - lo) + fresh.mSize;
    const size_t tailTo = lo + fresh.mSize;
    if (map.mEntries.size() < newSize) {
        map.mEntries.resize(newSize);
    }
    Entry* entries = map.mEntries.data();
    if (map.mShiftBy != 0) {
        for (size_t e = 0; e < lo; ++e) {
            entries[e] = map.Real(entries[e]);
        }
    }
    const int32_t d = int32_t(by);
    auto moved = [&](size_t e) {
        const Entry old = map.Real(entries[e]);
        return Entry{old.key + d, old.value < 0 ? old.value : old.value + d};
    };
    if (tailTo > hi) {
        for (size_t e = oldSize; e-- > hi;) {
            entries[e - hi + tailTo] = moved(e);
        }
    } else {
        for (size_t e = hi; e < oldSize; ++e) {
            entries[e - hi + tailTo] = moved(e);
        }
    }
    std::copy(fresh.mEntries.data(), fresh.mEntries.data() + fresh.mSize, entries + lo);
    map.mSize = newSize;
    map.mShiftFrom = ParenMap::kNoShift;
    map.mShiftBy = 0;
}

std::string ParenIndex::Verify(const GapText& text) const {
    std::ostringstream out;
    ParenScanner scanner;
    ParenMap opens, closes, strays, left;
    scanner.Resume(opens, closes, &strays, 0, {});
    size_t total = 0;
    for (size_t b = 0; b < mBlocks.size(); ++b) {
        const Block& block = mBlocks[b];
        if (block.depth != scanner.Depth() || block.lex != scanner.LexState()) {
            out << "block " << b << " at " << total << ": kept depth " << block.depth << " state "
                << int(block.lex.state) << ", scan has depth " << scanner.Depth() << " state "
                << int(scanner.LexState().state);
            return out.str();
        }
        if (total + block.length > text.Length()) {
            out << "blocks run past the text's end";
            return out.str();
        }
        for (size_t from = total, n = block.length; n > 0;) {
            const std::string_view piece = text.PieceAt(from);
            const size_t take = std::min(n, piece.size());
            scanner.Feed(piece.data(), take);
            from += take;
            n -= take;
        }
        total += block.length;
    }
    if (total != text.Length()) {
        out << "blocks cover " << total << " of " << text.Length() << " characters";
        return out.str();
    }
    if (mEndLex != scanner.LexState()) {
        out << "kept state at the end " << int(mEndLex.state) << ", the whole pass has "
            << int(scanner.LexState().state);
        return out.str();
    }
    TakeLeftOpen(opens, left, scanner);
    const ParenMap* const mine[4] = {&mOpenToClose, &mCloseToOpen, &mUnmatchedOpens,
                                     &mUnmatchedCloses};
    const ParenMap* const whole[4] = {&opens, &closes, &left, &strays};
    const char* const names[4] = {"open to close", "close to open", "unmatched (", "unmatched )"};
    for (int i = 0; i < 4; ++i) {
        if (mine[i]->size() != whole[i]->size() ||
            !std::equal(mine[i]->begin(), mine[i]->end(), whole[i]->begin())) {
            out << names[i] << ": " << mine[i]->size() << " entries, the whole pass has "
                << whole[i]->size();
            auto a = mine[i]->begin();
            auto w = whole[i]->begin();
            for (; a != mine[i]->end() && w != whole[i]->end(); ++a, ++w) {
                if (!(*a == *w)) {
                    out << "; first difference: (" << (*a).key << ", " << (*a).value
                        << ") against (" << (*w).key << ", " << (*w).value << ")";
                    break;
                }
            }
            return out.str();
        }
    }
    return {};
}

// ---- for the balance check before a run and the locations of its errors --------------------

long ParenIndex::FirstUnmatchedOpen() const {
    return mUnmatchedOpens.empty() ? -1 : (*mUnmatchedOpens.begin()).key;
}

long ParenIndex::FirstUnmatchedClose() const {
    return mUnmatchedCloses.empty() ? -1 : (*mUnmatchedCloses.begin()).key;
}

namespace {

// A scanner and its maps, for looking at a stretch of the text without touching the index.
struct Probe {
    ParenScanner scanner;
    ParenMap opens, closes;
    Probe(size_t pos, const ParenScanner::Lex& lex) {
        scanner.Resume(opens, closes, nullptr, int64_t(pos), lex);
    }
    void Step(const GapText& text, size_t pos) {
        const char c = text.At(pos);
        scanner.Feed(&c, 1);
    }
};

}  // namespace

ParenScanner::Lex ParenIndex::LexAt(const GapText& text, size_t pos) const {
    size_t start = 0;
    size_t b = 0;
    while (b + 1 < mBlocks.size() && start + mBlocks[b].length <= pos) {
        start += mBlocks[b].length;
        ++b;
    }
    if (mBlocks.empty()) {
        return {};
    }
    ParenScanner scanner;
    ParenMap opens, closes;
    scanner.Resume(opens, closes, nullptr, int64_t(start), mBlocks[b].lex);
    for (size_t from = start; from < pos;) {
        const std::string_view piece = text.PieceAt(from);
        const size_t take = std::min(pos - from, piece.size());
        scanner.Feed(piece.data(), take);
        from += take;
    }
    return scanner.LexState();
}

long ParenIndex::OpenStretchStart(const GapText& text) const {
    using State = ParenScanner::Lex::State;
    auto open = [](State s) {
        return s == State::String || s == State::StringEscaped || s == State::BlockComment ||
               s == State::Symbol || s == State::SymbolEscaped;
    };
    if (!open(mEndLex.state) || mBlocks.empty()) {
        return -1;
    }
    // From the last block that starts in code, the last place where code went into a string
    // or a comment.
    size_t start = 0, from = 0;
    for (size_t b = 0; b < mBlocks.size(); start += mBlocks[b].length, ++b) {
        const State s = mBlocks[b].lex.state;
        if (s == State::Code || s == State::Hash || s == State::Escaped) {
            from = start;
        }
    }
    Probe probe(from, LexAt(text, from));
    long began = -1;
    for (size_t pos = from; pos < text.Length(); ++pos) {
        const bool wasOpen = open(probe.scanner.LexState().state);
        probe.Step(text, pos);
        if (!wasOpen && open(probe.scanner.LexState().state)) {
            // A block comment's opener begins at its '#'.
            began = long(pos) - (probe.scanner.LexState().state == State::BlockComment ? 1 : 0);
        }
    }
    return began;
}

void ParenIndex::TopLevelPairs(std::vector<ParenMap::Entry>& pairs) const {
    pairs.clear();
    const ParenMap& map = mOpenToClose;
    for (size_t i = 0; i < map.mSize;) {
        const ParenMap::Entry e = map.Real(map.mEntries[i]);
        pairs.push_back(e);
        i = map.LowerBound(e.value + 1);
    }
}

long ParenIndex::NextOpenStartingLine(const GapText& text, long pos) const {
    long found = -1;
    const ParenMap* const maps[] = {&mOpenToClose, &mUnmatchedOpens};
    for (const ParenMap* map : maps) {
        for (size_t i = map->LowerBound(pos + 1); i < map->mSize; ++i) {
            const long at = map->Real(map->mEntries[i]).key;
            if (found >= 0 && at >= found) {
                break;
            }
            const char before = text.At(size_t(at - 1));
            if (before == '\n' || before == '\r') {
                found = at;
                break;
            }
        }
    }
    return found;
}

size_t ParenIndex::FirstNonBlank(const GapText& text, size_t from, size_t to,
                                 const ParenScanner::Lex& lex) {
    using State = ParenScanner::Lex::State;
    Probe probe(from, lex);
    for (size_t pos = from; pos < to; ++pos) {
        const State before = probe.scanner.LexState().state;
        const char c = text.At(pos);
        probe.Step(text, pos);
        if (before == State::Hash) {
            // The '#' before was code unless this makes it a comment's opener.
            if (probe.scanner.LexState().state != State::BlockComment) {
                return pos - 1;
            }
            continue;
        }
        if (before == State::LineComment || before == State::BlockComment) {
            continue;
        }
        if (before != State::Code) {
            return pos;  // in a string begun before `from`, or escaped
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';' ||
            c == '#') {
            continue;
        }
        return pos;
    }
    // A '#' at the very end is code.
    return probe.scanner.LexState().state == State::Hash ? to - 1 : to;
}

// ---- where a caret stands ------------------------------------------------------------------

long ParenIndex::EnclosingOpen(long pos) const {
    // Back from the caret a whole form at a time: the nearest paren before `x` is either a ')'
    // of a form that ends before the caret (stepped over to its '('), or a '(' still open at
    // the caret. Stray ')' pair with nothing and do not count.
    auto lastKeyBefore = [](const ParenMap& map, long x, size_t* at) {
        *at = map.LowerBound(x);
        return *at == 0 ? -1L : long(map.Real(map.mEntries[*at - 1].key));
    };
    size_t at = 0;
    long x = pos;
    for (int step = 0; step < kMaxEnclosingSteps; ++step) {
        const long open =
            std::max(lastKeyBefore(mOpenToClose, x, &at), lastKeyBefore(mUnmatchedOpens, x, &at));
        const long close = lastKeyBefore(mCloseToOpen, x, &at);
        if (close < open || close < 0) {
            return open;
        }
        x = mCloseToOpen.Real(mCloseToOpen.mEntries[at - 1].value);
    }
    return -1;
}

long ParenIndex::PairedClose(long open) const {
    long close = -1;
    if (mOpenToClose.Find(open, &close)) {
        return close;
    }
    return mUnmatchedOpens.Find(open) ? -1 : -2;
}

ParenIndex::Lexical ParenIndex::LexicalAt(const GapText& text, long pos) const {
    // The scan again from the start of the block holding the caret: at most kMaxBlock
    // characters.
    using State = ParenScanner::Lex::State;
    switch (LexAt(text, size_t(std::clamp(pos, 0L, long(text.Length())))).state) {
        case State::String:
        case State::StringEscaped:
        case State::Symbol:
        case State::SymbolEscaped:
            return Lexical::String;
        case State::LineComment:
        case State::BlockComment:
            return Lexical::Comment;
        default:
            return Lexical::Code;
    }
}

// ---- for indentation ---------------------------------------------------------------------------

long ParenIndex::OutermostOpen(long pos) const {
    // The last block that starts at or before `pos` with no paren open: no '(' before it
    // encloses `pos`.
    long from = 0;
    long start = 0;
    for (const Block& block : mBlocks) {
        if (start > pos) {
            break;
        }
        if (block.depth == 0) {
            from = start;
        }
        start += long(block.length);
    }
    // From there, top-level form by top-level form.
    auto nextKey = [](const ParenMap& map, long x, size_t* at) {
        *at = map.LowerBound(x);
        return *at < map.mSize ? long(map.Real(map.mEntries[*at].key)) : LONG_MAX;
    };
    for (long x = from;;) {
        size_t at = 0, atLeft = 0;
        const long open = nextKey(mOpenToClose, x, &at);
        const long left = nextKey(mUnmatchedOpens, x, &atLeft);
        if (std::min(open, left) >= pos) {
            return -1;
        }
        if (left < open) {
            return left;  // never closed: it holds the rest of the text
        }
        const long close = mOpenToClose.Real(mOpenToClose.mEntries[at].value);
        if (close >= pos) {
            return open;
        }
        x = close + 1;
    }
}
