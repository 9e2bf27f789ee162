// libFuzzer target for the paren scan: any text, in any pieces, must scan without a fault into
// an index of well-formed pairs that the two maps agree on, whether it comes as characters or
// as the bytes the control keeps. After the text, an edit script: the index kept up to date
// edit by edit must equal the whole pass after every refresh.
//
// Input: the text up to the first zero byte, then edits of four bytes each (what, position low
// and high byte, length) followed, for an insertion, by the inserted bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "editor/ParenScan.h"

namespace {

// Bytes become characters one to one, except that 0xFF takes the next three bytes as a whole
// 32-bit character, so that characters far outside ASCII (and outside Unicode) come up too.
std::wstring TextOf(const uint8_t* data, size_t size) {
    std::wstring text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 3 < size) {
            text.push_back(static_cast<wchar_t>(uint32_t(data[i + 1]) << 24 |
                                                uint32_t(data[i + 2]) << 12 | data[i + 3]));
            i += 3;
        } else {
            text.push_back(static_cast<wchar_t>(data[i]));
        }
    }
    return text;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void CheckEdits(const std::wstring& start, const uint8_t* script, size_t size) {
    std::wstring text = start;
    GapText kept;
    kept.Assign(text);
    ParenMap openToClose, closeToOpen;
    // Small blocks put block starts everywhere; the first byte chooses how small.
    const size_t minBlock = size > 0 ? 1 + script[0] % 64 : ParenIndex::kMinBlock;
    ParenIndex index(openToClose, closeToOpen, minBlock, minBlock * 4);
    index.Refresh(kept);
    Check(index.Verify(kept).empty());
    for (size_t i = size > 0 ? 1 : 0; i + 4 <= size;) {
        const uint8_t what = script[i];
        const size_t pos = (script[i + 1] | size_t(script[i + 2]) << 8) % (text.size() + 1);
        const size_t n = script[i + 3];
        i += 4;
        if (what & 1) {
            const size_t take = std::min(n, size - i);
            const std::wstring piece = TextOf(script + i, take);
            i += take;
            index.NoteEdit(pos, 0, piece.size());
            text.insert(pos, piece);
            kept.Insert(pos, piece);
        } else {
            const size_t count = std::min(text.size() - pos, (what & 4) ? n * 64 : n);
            index.NoteEdit(pos, count, 0);
            text.erase(pos, count);
            kept.Erase(pos, count);
        }
        // Edits pile up between refreshes now and then, as a replace does.
        if (!(what & 2)) {
            index.Refresh(kept);
            if (!index.Verify(kept).empty()) {
                std::fprintf(stderr, "%s\n", index.Verify(kept).c_str());
                std::abort();
            }
        }
    }
    index.Refresh(kept);
    Check(index.Verify(kept).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = zero ? size_t(zero - data) : size;
    const std::wstring text = TextOf(data, textSize);
    if (zero) {
        CheckEdits(text, zero + 1, size - textSize - 1);
    }
    ParenMap openToClose, closeToOpen;
    ScanParens(text, openToClose, closeToOpen);

    // Every pair is a '(' before a ')' at those positions; keys strictly ascending.
    long lastOpen = -1;
    std::vector<long> enclosing;
    for (const ParenMap::Entry& e : openToClose) {
        Check(e.key > lastOpen);
        lastOpen = e.key;
        Check(0 <= e.key && e.key < e.value && size_t(e.value) < text.size());
        Check(text[e.key] == L'(' && text[e.value] == L')');
        // Pairs never cross: each is inside the innermost pair still open, or after it.
        while (!enclosing.empty() && enclosing.back() < e.key) {
            enclosing.pop_back();
        }
        Check(enclosing.empty() || e.value < enclosing.back());
        enclosing.push_back(e.value);
        // The other map holds the same pair the other way round.
        long open = -1;
        Check(closeToOpen.Find(e.value, &open) && open == e.key);
    }
    Check(closeToOpen.size() == openToClose.size());
    long lastClose = -1;
    for (const ParenMap::Entry& e : closeToOpen) {
        Check(e.key > lastClose);
        lastClose = e.key;
        long close = -1;
        Check(openToClose.Find(e.value, &close) && close == e.key);
    }

    // The same text as the control keeps it (a byte per character) fed in three pieces, cut
    // where the first bytes say, gives the same index.
    if (!text.empty()) {
        std::string bytes(text.size(), '\0');
        std::transform(text.begin(), text.end(), bytes.begin(), ScanByte);
        const size_t cut1 = textSize > 0 ? data[0] % (text.size() + 1) : 0;
        const size_t cut2 = cut1 + (textSize > 1 ? data[1] % (text.size() - cut1 + 1) : 0);
        ParenMap o2, c2;
        ParenScanner scanner;
        scanner.Begin(o2, c2);
        scanner.Feed(bytes.data(), cut1);
        scanner.Feed(bytes.data() + cut1, cut2 - cut1);
        scanner.Feed(bytes.data() + cut2, bytes.size() - cut2);
        scanner.End();
        Check(o2.size() == openToClose.size() && c2.size() == closeToOpen.size());
        Check(std::equal(o2.begin(), o2.end(), openToClose.begin()));
        Check(std::equal(c2.begin(), c2.end(), closeToOpen.begin()));
    }
    return 0;
}
