/*
 * Holds the text's scan bytes in one vector with an unused gap between mGapStart and mGapEnd: text
 * positions before the gap map to themselves, later ones sit GapSize() further on. Insert moves
 * the gap to the edit, or rebuilds the vector when the text does not fit, then writes into the
 * gap's front; Erase moves the gap and widens it over the erased bytes.
 */
#include "editor/GapText.h"

#include <algorithm>
#include <cstring>

#include "editor/ParenScan.h"

namespace {
// Room left after a regrow: enough for a long run of typing, small beside a big text.
size_t SpareFor(size_t length) {
    // For example, 80000 characters get 10000 spare; under 32768 characters the 4096 floor wins.
    return std::max<size_t>(4096, length / 8);
}
}  // namespace

void GapText::Assign(std::wstring_view text) {
    std::vector<char> fresh(text.size() + SpareFor(text.size()));
    std::transform(text.begin(), text.end(), fresh.begin(), ScanByte);
    mBuf.swap(fresh);
    mGapStart = text.size();
    mGapEnd = mBuf.size();
}

void GapText::MoveGap(size_t pos) {
    if (pos < mGapStart) {
        const size_t n = mGapStart - pos;
        // Moving left: the n bytes just before the gap shift to just before its end.
        std::memmove(&mBuf[mGapEnd - n], &mBuf[pos], n);
        mGapStart -= n;
        mGapEnd -= n;
    } else if (pos > mGapStart) {
        const size_t n = pos - mGapStart;
        std::memmove(&mBuf[mGapStart], &mBuf[mGapEnd], n);
        mGapStart += n;
        mGapEnd += n;
    }
}

void GapText::CopyOut(size_t from, size_t to, char* out) const {
    if (from < mGapStart) {
        const size_t stop = std::min(to, mGapStart);
        std::memcpy(out, mBuf.data() + from, stop - from);
        out += stop - from;
        from = stop;
    }
    if (from < to) {
        // Here `from` is at or past the gap, so buffer offsets are text positions plus GapSize().
        std::memcpy(out, mBuf.data() + from + GapSize(), to - from);
    }
}

void GapText::Regrow(size_t pos, size_t need) {
    const size_t length = Length();
    const size_t gap = need + SpareFor(length + need);
    std::vector<char> fresh(length + gap);
    CopyOut(0, pos, fresh.data());
    CopyOut(pos, length, fresh.data() + pos + gap);
    mBuf.swap(fresh);
    mGapStart = pos;
    mGapEnd = pos + gap;
}

void GapText::Insert(size_t pos, std::wstring_view text) {
    if (text.size() > GapSize()) {
        // Regrow already leaves the gap at `pos`, so no MoveGap is needed.
        Regrow(pos, text.size());
    } else {
        MoveGap(pos);
    }
    std::transform(text.begin(), text.end(), mBuf.begin() + mGapStart, ScanByte);
    mGapStart += text.size();
}

void GapText::Erase(size_t pos, size_t count) {
    MoveGap(pos);
    mGapEnd += count;
    // Give memory back once the text has shrunk to a fraction of what is held.
    if (GapSize() > (size_t(1) << 20) && GapSize() > 4 * Length()) {
        Regrow(pos, 0);
    }
}

std::string GapText::Substr(size_t pos, size_t count) const {
    std::string out(count, '\0');
    CopyOut(pos, pos + count, out.data());
    return out;
}
