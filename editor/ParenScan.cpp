#include "editor/ParenScan.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Positions are stored in 32 bits, as the native buffer counts them.
constexpr int64_t kMaxPos = std::numeric_limits<int32_t>::max();

// The bits of a 64-byte block from `at` up (none for 64).
inline uint64_t From(int at) {
    return at >= 64 ? 0 : ~uint64_t(0) << at;
}

// Bit i set where an odd number of the bits 0..i of x are set: for a block's quotes, which
// bytes lie inside a string.
inline uint64_t PrefixXor(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

#if defined(__SSE2__)
// Where the bytes that matter lie in the 64 bytes from p.
inline ParenScanner::BlockMasks MasksOf(const char* p) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    auto mask = [&](char c) {
        const __m128i k = _mm_set1_epi8(c);
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, k)))) |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v1, k)))) << 16 |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v2, k)))) << 32 |
               uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v3, k)))) << 48;
    };
    return {mask('"'), mask(';'), mask('\n'), mask('('),
            mask(')'), mask('#'), mask('|'),  mask('\\')};
}

// The bytes of a block that a '\' before them escapes: the one after each run of an odd number
// of backslashes. `carry` says whether the block's first byte is escaped, and becomes whether
// the next block's is. (Runs that start on an even bit and on an odd bit are told apart by
// adding the odd-bit starts to the backslashes: the carry runs to each run's end.)
inline uint64_t EscapedBytes(uint64_t backslash, uint64_t& carry) {
    constexpr uint64_t even = 0x5555555555555555ULL;
    backslash &= ~carry;  // a backslash escaped itself escapes nothing
    const uint64_t follows = backslash << 1 | carry;
    const uint64_t oddStarts = backslash & ~even & ~follows;
    uint64_t evenStartRuns;
    carry = __builtin_add_overflow(oddStarts, backslash, &evenStartRuns) ? 1 : 0;
    const uint64_t inverted = evenStartRuns << 1;
    return (even ^ inverted) & follows;
}
#endif

}  // namespace

size_t ParenMap::LowerBound(long key) const {
    // Real positions keep the order of the stored ones.
    const Entry* first = mEntries.data();
    const Entry* it = std::lower_bound(first, first + mSize, key,
                                       [this](const Entry& e, long k) { return Real(e.key) < k; });
    return size_t(it - first);
}

bool ParenMap::Find(long key, long* value) const {
    const size_t at = LowerBound(key);
    if (at == mSize || Real(mEntries[at].key) != key) {
        return false;
    }
    if (value) {
        *value = Real(mEntries[at].value);
    }
    return true;
}

void ParenMap::ApplyShift() {
    if (mShiftBy != 0) {
        for (size_t i = 0; i < mSize; ++i) {
            mEntries[i] = Real(mEntries[i]);
        }
    }
    mShiftFrom = kNoShift;
    mShiftBy = 0;
}

bool ParenScanner::Lex::operator==(const Lex& o) const {
    if (state != o.state) {
        return false;
    }
    if (state != State::BlockComment) {
        return true;
    }
    auto counts = [](char c) { return c == '#' || c == '|' ? c : 0; };
    return commentDepth == o.commentDepth && counts(prev) == counts(o.prev);
}

void ParenScanner::Begin(ParenMap& openToClose, ParenMap& closeToOpen) {
    Resume(openToClose, closeToOpen, nullptr, 0, Lex{});
}

void ParenScanner::Resume(ParenMap& openToClose, ParenMap& closeToOpen, ParenMap* unmatchedCloses,
                          int64_t pos, const Lex& lex) {
    mOpenToClose = &openToClose;
    mCloseToOpen = &closeToOpen;
    mUnmatchedCloses = unmatchedCloses;
    mOpenToClose->Clear();
    mCloseToOpen->Clear();
    if (mUnmatchedCloses) {
        mUnmatchedCloses->Clear();
    }
    mDepth = 0;
    mPos = pos;
    mState = lex.state;
    mCommentDepth = lex.commentDepth;
    mPrev = lex.prev;
    MakeRoom(0);
}

void ParenScanner::MakeRoom(size_t parens) {
    // The scan writes into the vectors as plain arrays; growing them is the only time their
    // elements are touched beyond what is used.
    auto grow = [parens](auto& v, size_t used) {
        if (used + parens > v.size()) {
            v.resize(std::max(v.size() * 2, used + parens + 1024));
        }
    };
    grow(mOpenToClose->mEntries, mOpenToClose->mSize);
    grow(mCloseToOpen->mEntries, mCloseToOpen->mSize);
    if (mUnmatchedCloses) {
        grow(mUnmatchedCloses->mEntries, mUnmatchedCloses->mSize);
    }
    grow(mStack, mDepth);
}

// One character at a time, for the ends of pieces.
void ParenScanner::Step(char c, int32_t pos) {
    for (;;) {
        switch (mState) {
            case State::Code:
                if (c == '(' || c == ')') {
                    MakeRoom(1);
                    Paren(c == '(', pos);
                } else if (c == '"') {
                    mState = State::String;
                } else if (c == ';') {
                    mState = State::LineComment;
                } else if (c == '#') {
                    mState = State::Hash;
                } else if (c == '\\') {
                    mState = State::Escaped;
                } else if (c == '|') {
                    mState = State::Symbol;
                }
                return;
            case State::Escaped:
                mState = State::Code;
                return;
            case State::Symbol:
                if (c == '|') {
                    mState = State::Code;
                } else if (c == '\\') {
                    mState = State::SymbolEscaped;
                }
                return;
            case State::SymbolEscaped:
                mState = State::Symbol;
                return;
            case State::StringEscaped:
                mState = State::String;
                return;
            case State::Hash:
                if (c == '|') {
                    mState = State::BlockComment;
                    mCommentDepth = 1;
                    // The opener's '|' is the comment's first character, so it may close it.
                    mPrev = '|';
                    return;
                }
                // A '#' not followed by '|' is an ordinary character: this one is code.
                mState = State::Code;
                continue;
            case State::String:
                if (c == '"') {
                    mState = State::Code;
                } else if (c == '\\') {
                    mState = State::StringEscaped;
                }
                return;
            case State::LineComment:
                if (c == '\n') {
                    mState = State::Code;
                }
                return;
            case State::BlockComment:
                if (mPrev == '|' && c == '#') {
                    mPrev = 0;
                    if (--mCommentDepth == 0) {
                        mState = State::Code;
                    }
                } else if (mPrev == '#' && c == '|') {
                    ++mCommentDepth;
                    mPrev = 0;
                } else {
                    mPrev = c;
                }
                return;
        }
    }
}

void ParenScanner::Paren(bool open, int32_t pos) {
    ParenMap::Entry* const opens = mOpenToClose->mEntries.data();
    if (open) {
        mStack[mDepth++] = {static_cast<int32_t>(mOpenToClose->mSize), pos};
        opens[mOpenToClose->mSize++] = {pos, -1};
    } else if (mDepth > 0) {
        const ParenMap::Entry top = mStack[--mDepth];
        opens[top.key].value = pos;
        mCloseToOpen->mEntries[mCloseToOpen->mSize++] = {pos, top.value};
    } else if (mUnmatchedCloses) {
        mUnmatchedCloses->mEntries[mUnmatchedCloses->mSize++] = {pos, -1};
    }
}

void ParenScanner::Feed(const char* text, size_t length) {
    if (mPos >= kMaxPos) {
        return;
    }
    length = size_t(std::min<int64_t>(int64_t(length), kMaxPos - mPos));
    const char* p = text;
    const char* const end = text + length;
#if defined(__SSE2__)
    // Blocks of 64 bytes, from bit masks of the bytes that matter: the bytes a '\\' escapes are
    // found first (they count in code and strings only), strings all at once from the other
    // quotes, comments one by one (a line comment to its newline, a block comment by its '#'
    // and '|' bytes, the only ones its rules look at), and the parens in code go through the
    // stack. The block's state lives in local variables.
    while (end - p >= 64) {
        const size_t blocks = std::min(size_t(end - p) / 64, kChunkBlocks);
        MakeRoom(blocks * 64);
        ParenMap::Entry* const opens = mOpenToClose->mEntries.data();
        ParenMap::Entry* const closes = mCloseToOpen->mEntries.data();
        ParenMap::Entry* const stack = mStack.data();
        ParenMap::Entry* const strays =
            mUnmatchedCloses ? mUnmatchedCloses->mEntries.data() : nullptr;
        size_t nStrays = mUnmatchedCloses ? mUnmatchedCloses->mSize : 0;
        size_t nOpens = mOpenToClose->mSize;
        size_t nCloses = mCloseToOpen->mSize;
        size_t depth = mDepth;
        State state = mState;
        int64_t commentDepth = mCommentDepth;
        char prev = mPrev;
        bool stepped = false;
        for (const char* const stop = p + blocks * 64; p < stop; p += 64) {
            const BlockMasks m = MasksOf(p);
            // A '|' in code begins or ends a |symbol| name, where quotes and semicolons mean
            // nothing: blocks with a '|' (rare: the ends of block comments, symbol names) go a
            // byte at a time.
            if (m.pipe || state == State::Symbol || state == State::SymbolEscaped) {
                stepped = true;
                break;
            }
            int at = 0;
            uint64_t carry = 0;
            if (state == State::Escaped) {
                state = State::Code;
                carry = 1;
            } else if (state == State::StringEscaped) {
                state = State::String;
                carry = 1;
            }
            const uint64_t escaped = EscapedBytes(m.backslash, carry);
            if (state == State::Hash) {
                if (p[0] == '|') {
                    state = State::BlockComment;
                    commentDepth = 1;
                    prev = '|';
                    at = 1;
                } else {
                    state = State::Code;
                }
            }
            // Openers '#|' (the '|' of one at the block's end is the next block's business).
            const uint64_t openers = m.hash & ~escaped & (m.pipe >> 1);
            const uint64_t quotes = m.quote & ~escaped;
            const uint64_t semicolons = m.semicolon & ~escaped;
            // The bytes of the block that are code.
            uint64_t code = 0;
            while (at < 64) {
                if (state == State::LineComment) {
                    const uint64_t newline = m.newline & From(at);
                    if (!newline) {
                        break;
                    }
                    at = __builtin_ctzll(newline) + 1;
                    state = State::Code;
                } else if (state == State::BlockComment) {
                    // prev is the byte before `at` (0 right after an opener or closer); a '#'
                    // or '|' after an ordinary byte has no '#' or '|' before it.
                    int last = at - 1;
                    bool closed = false;
                    for (uint64_t bytes = (m.hash | m.pipe) & From(at); bytes; bytes &= bytes - 1) {
                        const int i = __builtin_ctzll(bytes);
                        const char before = i == last + 1 ? prev : 0;
                        const char c = p[i];
                        last = i;
                        if (before == '|' && c == '#') {
                            prev = 0;
                            if (--commentDepth == 0) {
                                closed = true;
                                break;
                            }
                        } else if (before == '#' && c == '|') {
                            ++commentDepth;
                            prev = 0;
                        } else {
                            prev = c;
                        }
                    }
                    if (!closed) {
                        if (last != 63) {
                            prev = p[63];
                        }
                        break;
                    }
                    at = last + 1;
                    state = State::Code;
                } else {
                    // From `at` on, a byte other than a quote is in a string where the quotes
                    // before it (and the state at `at`) say so.
                    const uint64_t from = From(at);
                    const uint64_t inString =
                        PrefixXor(quotes & from) ^ (state == State::String ? ~uint64_t(0) : 0);
                    const uint64_t comments = (semicolons | openers) & ~inString & from;
                    if (!comments) {
                        code |= from & ~inString;
                        state = (inString >> 63) ? State::String : State::Code;
                        break;
                    }
                    const int start = __builtin_ctzll(comments);
                    code |= from & ~inString & ~From(start);
                    if ((semicolons >> start) & 1) {
                        state = State::LineComment;
                        at = start + 1;
                    } else {
                        // The opener's '|' is the comment's first byte, so it may close it.
                        state = State::BlockComment;
                        commentDepth = 1;
                        prev = '|';
                        at = start + 2;
                    }
                }
            }
            const auto pos = static_cast<int32_t>(mPos + (p - text));
            for (uint64_t parens = (m.open | m.close) & code & ~escaped; parens;
                 parens &= parens - 1) {
                const int bit = __builtin_ctzll(parens);
                if ((m.open >> bit) & 1) {
                    stack[depth++] = {static_cast<int32_t>(nOpens), pos + bit};
                    opens[nOpens++] = {pos + bit, -1};
                } else if (depth > 0) {
                    const ParenMap::Entry top = stack[--depth];
                    opens[top.key].value = pos + bit;
                    closes[nCloses++] = {pos + bit, top.value};
                } else if (strays) {
                    strays[nStrays++] = {pos + bit, -1};
                }
            }
            // A '#' in code at the end: the next byte decides. A '\\' at the end escapes the
            // next block's first byte.
            if ((m.hash & code & ~escaped) >> 63) {
                state = State::Hash;
            } else if (carry && state == State::Code) {
                state = State::Escaped;
            } else if (carry && state == State::String) {
                state = State::StringEscaped;
            }
        }
        mOpenToClose->mSize = nOpens;
        mCloseToOpen->mSize = nCloses;
        if (mUnmatchedCloses) {
            mUnmatchedCloses->mSize = nStrays;
        }
        mDepth = depth;
        mState = state;
        mCommentDepth = commentDepth;
        mPrev = prev;
        if (stepped) {
            const int64_t at = mPos + (p - text);
            for (int i = 0; i < 64; ++i) {
                Step(p[i], static_cast<int32_t>(at + i));
            }
            p += 64;
        }
    }
#endif
    const int64_t tail = mPos + (p - text);
    for (const char* q = p; q < end; ++q) {
        Step(*q, static_cast<int32_t>(tail + (q - p)));
    }
    mPos += int64_t(length);
}

void ParenScanner::Feed(const wchar_t* text, size_t length) {
    char bytes[1024];
    while (length > 0) {
        const size_t n = std::min(length, sizeof bytes);
        std::transform(text, text + n, bytes, ScanByte);
        Feed(bytes, n);
        text += n;
        length -= n;
    }
}

void ParenScanner::End() {
    if (mDepth > 0) {
        // Open parens left over: out of the index.
        ParenMap::Entry* const first = mOpenToClose->mEntries.data();
        ParenMap::Entry* const last =
            std::remove_if(first, first + mOpenToClose->mSize,
                           [](const ParenMap::Entry& e) { return e.value < 0; });
        mOpenToClose->mSize = size_t(last - first);
        mDepth = 0;
    }
}

void ScanParens(std::wstring_view text, ParenMap& openToClose, ParenMap& closeToOpen) {
    ParenScanner scanner;
    scanner.Begin(openToClose, closeToOpen);
    scanner.Feed(text.data(), text.size());
    scanner.End();
}
