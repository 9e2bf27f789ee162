// The paren index of a Nyquist text: which '(' pairs with which ')', found in one pass that
// knows strings, ';' line comments and nested '#|' '|#' block comments. Needs no display, so
// tests and the fuzzer reach it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// One side of the index: every matched pair, keyed by the position of one of its parens and
// kept in key order, so a lookup is a binary search and a walk goes through the text in order.
class ParenMap {
public:
    struct Entry {
        int32_t key;
        int32_t value;
        bool operator==(const Entry& o) const { return key == o.key && value == o.value; }
    };

    // Whether `key` is in the map; if so and `value` is given, the partner's position there.
    bool Find(long key, long* value = nullptr) const;

    const Entry* begin() const { return mEntries.data(); }
    const Entry* end() const { return mEntries.data() + mEntries.size(); }
    size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    void Clear() { mEntries.clear(); }

private:
    friend class ParenScanner;
    std::vector<Entry> mEntries;
};

// The scan as a machine that takes the text in pieces (a piece may end anywhere, even between
// the '#' and the '|' of a comment opener), so the text need not be in one block.
//
// Rules: a '"' outside comments flips the in-string state (there is no escape character); a
// ';' outside strings comments out the rest of the line; '#|' outside strings opens a block
// comment that nests, where the '|' of the opener may also be the '|' of a closing '|#' (so
// '#|#' is a whole comment); every other '(' and ')' outside strings and comments pairs with
// the nearest unmatched one, a ')' with none before it is ignored and '(' left over at the end
// stay out of the index.
class ParenScanner {
public:
    // Starts a scan whose pairs go into the two maps (emptied here).
    void Begin(ParenMap& openToClose, ParenMap& closeToOpen);
    // The next piece of the text.
    void Feed(const wchar_t* text, size_t length);
    // The text has ended: drops the open parens left unmatched.
    void End();

private:
    enum class State : uint8_t { Code, Hash, String, LineComment, BlockComment };

    // Scans code from p (text's first character being at position base) until a quote, ';'
    // or '#' changes the state or the piece ends; returns where to go on.
    const wchar_t* ScanCode(const wchar_t* text, const wchar_t* p, const wchar_t* end,
                            int64_t base);

    ParenMap* mOpenToClose = nullptr;
    ParenMap* mCloseToOpen = nullptr;
    // Indexes into mOpenToClose of the open parens not yet matched, innermost last.
    std::vector<int32_t> mStack;
    int64_t mPos = 0;
    State mState = State::Code;
    int64_t mDepth = 0;
    wchar_t mPrev = 0;
};

// The whole scan over one string.
void ScanParens(std::wstring_view text, ParenMap& openToClose, ParenMap& closeToOpen);
