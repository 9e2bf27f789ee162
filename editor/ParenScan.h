// The paren index of a Nyquist text: which '(' pairs with which ')', found in one pass that
// knows strings, ';' line comments and nested '#|' '|#' block comments. Needs no display, so
// tests and the fuzzer reach it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The scan reads one byte per character: an ASCII character as itself, any other as a byte of
// 0x80 and up (keeping the character's low bits), which no rule looks at. A quarter of the
// memory of the characters themselves, so a pass over a big script reads a quarter as much.
inline char ScanByte(wchar_t c) {
    const auto code = static_cast<uint32_t>(c);
    return static_cast<char>(code < 0x80 ? code : 0x80 | (code & 0x7F));
}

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
    const Entry* end() const { return mEntries.data() + mSize; }
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    void Clear() { mSize = 0; }

private:
    friend class ParenScanner;
    // The entries are the first mSize; the rest is room the next scan writes into.
    std::vector<Entry> mEntries;
    size_t mSize = 0;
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
    // The next piece of the text, one ScanByte per character.
    void Feed(const char* bytes, size_t length);
    // The next piece of the text as characters.
    void Feed(const wchar_t* text, size_t length);
    // The text has ended: drops the open parens left unmatched.
    void End();

    // Where the bytes that matter lie in a block of 64: bit i for the block's byte i.
    struct BlockMasks {
        uint64_t quote, semicolon, newline, open, close, hash, pipe;
    };

private:
    enum class State : uint8_t { Code, Hash, String, LineComment, BlockComment };

    // Room for `parens` more parens in the maps and the stack.
    void MakeRoom(size_t parens);
    // The scan of one character at position `pos`.
    void Step(char c, int32_t pos);
    // One paren at position `pos`, given room.
    void Paren(bool open, int32_t pos);

    static constexpr size_t kChunkBlocks = 64;

    ParenMap* mOpenToClose = nullptr;
    ParenMap* mCloseToOpen = nullptr;
    // The open parens not yet matched, innermost last, up to mDepth: {its entry in
    // mOpenToClose, its position}.
    std::vector<ParenMap::Entry> mStack;
    size_t mDepth = 0;
    int64_t mPos = 0;
    State mState = State::Code;
    int64_t mCommentDepth = 0;
    char mPrev = 0;
};

// The whole scan over one string.
void ScanParens(std::wstring_view text, ParenMap& openToClose, ParenMap& closeToOpen);
