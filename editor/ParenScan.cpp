#include "ParenScan.h"

#include <algorithm>
#include <cwchar>
#include <limits>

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

void ParenScanner::Feed(const wchar_t* text, size_t length) {
    if (mPos >= kMaxPos) {
        return;
    }
    length = size_t(std::min<int64_t>(int64_t(length), kMaxPos - mPos));
    const wchar_t* p = text;
    const wchar_t* const end = text + length;
    const int64_t base = mPos;
    auto& opens = mOpenToClose->mEntries;
    auto& closes = mCloseToOpen->mEntries;

    while (p < end) {
        switch (mState) {
            case State::Code:
                for (; p < end; ++p) {
                    const wchar_t c = *p;
                    if (static_cast<uint32_t>(c) >= 128 || !kCode.special[c]) {
                        continue;
                    }
                    const auto pos = static_cast<int32_t>(base + (p - text));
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
                        mState = c == '"'   ? State::String
                                 : c == ';' ? State::LineComment
                                            : State::Hash;
                        ++p;
                        break;
                    }
                }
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
