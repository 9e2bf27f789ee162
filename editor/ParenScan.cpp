#include "ParenScan.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Characters that mean something in code; everything else is skipped at one test per char.
struct CodeTable {
    bool special[128] = {};
    constexpr CodeTable() {
        special[int('"')] = special[int(';')] = special[int('#')] = true;
        special[int('(')] = special[int(')')] = true;
    }
};
constexpr CodeTable kCode;

// Positions are stored in 32 bits, as the native buffer counts them.
constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();

}  // namespace

bool ParenMap::Find(long key, long* value) const {
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), key,
                               [](const Entry& e, long k) { return e.key < k; });
    if (it == mEntries.end() || it->key != key) {
        return false;
    }
    if (value) {
        *value = it->value;
    }
    return true;
}

void ParenScanner::Begin(ParenMap& openToClose, ParenMap& closeToOpen) {
    mOpenToClose = &openToClose;
    mCloseToOpen = &closeToOpen;
    mOpenToClose->mEntries.clear();
    mCloseToOpen->mEntries.clear();
    mStack.clear();
    mPos = 0;
    mState = State::Code;
    mDepth = 0;
    mPrev = 0;
}

// Code is where nearly all the time goes: in blocks of eight characters the common case (no
// paren, quote, ';' or '#') costs a few vector instructions, and each character that matters
// is found from the block's bit mask without looking at the others.
const wchar_t* ParenScanner::ScanCode(const wchar_t* text, const wchar_t* p,
                                      const wchar_t* end, int64_t base) {
    auto& opens = mOpenToClose->mEntries;
    auto& closes = mCloseToOpen->mEntries;
    // Returns false when c (not a paren) ends the code state.
    auto handle = [&](const wchar_t* at) {
        const wchar_t c = *at;
        const auto pos = static_cast<int32_t>(base + (at - text));
        if (c == '(') {
            mStack.push_back(static_cast<int32_t>(opens.size()));
            opens.push_back({pos, -1});
        } else if (c == ')') {
            if (!mStack.empty()) {
                ParenMap::Entry& open = opens[mStack.back()];
                mStack.pop_back();
                open.value = pos;
                closes.push_back({pos, open.key});
            }
        } else {
            mState = c == '"' ? State::String : c == ';' ? State::LineComment : State::Hash;
            return false;
        }
        return true;
    };
#if defined(__SSE2__)
    // '(' 0x28 and ')' 0x29 differ in the low bit only, as do '"' 0x22 and '#' 0x23.
    const __m128i one = _mm_set1_epi32(1);
    const __m128i parens = _mm_set1_epi32(0x29);
    const __m128i quoteHash = _mm_set1_epi32(0x23);
    const __m128i semicolon = _mm_set1_epi32(';');
    auto specials = [&](const wchar_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i v1 = _mm_or_si128(v, one);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(v1, parens), _mm_cmpeq_epi32(v1, quoteHash)),
            _mm_cmpeq_epi32(v, semicolon));
        return unsigned(_mm_movemask_ps(_mm_castsi128_ps(hit)));
    };
    static_assert(sizeof(wchar_t) == 4, "the vector scan reads 32-bit characters");
    while (end - p >= 8) {
        unsigned mask = specials(p) | specials(p + 4) << 4;
        while (mask) {
            const wchar_t* at = p + __builtin_ctz(mask);
            if (!handle(at)) {
                return at + 1;
            }
            mask &= mask - 1;
        }
        p += 8;
    }
#endif
    for (; p < end; ++p) {
        const wchar_t c = *p;
        if (static_cast<uint32_t>(c) < 128 && kCode.special[c] && !handle(p)) {
            return p + 1;
        }
    }
    return p;
}

void ParenScanner::Feed(const wchar_t* text, size_t length) {
    if (mPos >= kMaxPos) {
        return;
    }
    length = size_t(std::min<int64_t>(int64_t(length), kMaxPos - mPos));
    const wchar_t* p = text;
    const wchar_t* const end = text + length;
    const int64_t base = mPos;

    while (p < end) {
        switch (mState) {
            case State::Code:
                p = ScanCode(text, p, end, base);
                break;

            case State::Hash:
                // A '#' not followed by '|' is an ordinary character: look at this one again
                // as code.
                if (*p == '|') {
                    mState = State::BlockComment;
                    mDepth = 1;
                    // The opener's '|' is the comment's first character, so it may close it.
                    mPrev = '|';
                    ++p;
                } else {
                    mState = State::Code;
                }
                break;

            case State::String:
            case State::LineComment: {
                const wchar_t stop = mState == State::String ? L'"' : L'\n';
                const wchar_t* q = std::wmemchr(p, stop, size_t(end - p));
                if (q) {
                    mState = State::Code;
                    p = q + 1;
                } else {
                    p = end;
                }
                break;
            }

            case State::BlockComment:
                while (p < end) {
                    const wchar_t c = *p++;
                    if (mPrev == '|' && c == '#') {
                        mPrev = 0;
                        if (--mDepth == 0) {
                            mState = State::Code;
                            break;
                        }
                    } else if (mPrev == '#' && c == '|') {
                        ++mDepth;
                        mPrev = 0;
                    } else {
                        mPrev = c;
                    }
                }
                break;
        }
    }
    mPos += int64_t(length);
}

void ParenScanner::End() {
    if (!mStack.empty()) {
        auto& opens = mOpenToClose->mEntries;
        opens.erase(std::remove_if(opens.begin(), opens.end(),
                                   [](const ParenMap::Entry& e) { return e.value < 0; }),
                    opens.end());
        mStack.clear();
    }
}

void ScanParens(std::wstring_view text, ParenMap& openToClose, ParenMap& closeToOpen) {
    ParenScanner scanner;
    scanner.Begin(openToClose, closeToOpen);
    scanner.Feed(text.data(), text.size());
    scanner.End();
}
