// The paren index of a Nyquist text: which '(' pairs with which ')', found in one pass that
// knows strings, ';' line comments and nested '#|' '|#' block comments. Needs no display, so
// tests and the fuzzer reach it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
//
// Positions may carry a shift not yet applied (ParenIndex moves everything after an edit by
// the edit's length without touching the entries): a stored position at or past mShiftFrom
// is really mShiftBy further on. Lookups and walks give the real positions.
class ParenMap {
  public:
    struct Entry {
        int32_t key;
        int32_t value;
        bool operator==(const Entry& o) const { return key == o.key && value == o.value; }
    };

    // Walks the entries in key order, giving each with its real positions.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = Entry;
        Iterator(const ParenMap* map, const Entry* at) : mMap(map), mAt(at) {}
        Entry operator*() const { return mMap->Real(*mAt); }
        Iterator& operator++() {
            ++mAt;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++mAt;
            return old;
        }
        bool operator==(const Iterator& o) const { return mAt == o.mAt; }
        bool operator!=(const Iterator& o) const { return mAt != o.mAt; }

      private:
        const ParenMap* mMap;
        const Entry* mAt;
    };

    // Whether `key` is in the map; if so and `value` is given, the partner's position there.
    bool Find(long key, long* value = nullptr) const;

    Iterator begin() const { return {this, mEntries.data()}; }
    Iterator end() const { return {this, mEntries.data() + mSize}; }
    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    void Clear() {
        mSize = 0;
        mShiftFrom = kNoShift;
        mShiftBy = 0;
    }

  private:
    friend class ParenScanner;
    friend class ParenIndex;
    static constexpr int32_t kNoShift = INT32_MAX;

    int32_t Real(int32_t stored) const { return stored >= mShiftFrom ? stored + mShiftBy : stored; }
    Entry Real(Entry e) const { return {Real(e.key), Real(e.value)}; }
    // The first entry whose real key is at least `key`.
    size_t LowerBound(long key) const;
    // Writes the pending shift into the entries.
    void ApplyShift();

    // The entries are the first mSize; the rest is room the next scan writes into.
    std::vector<Entry> mEntries;
    size_t mSize = 0;
    int32_t mShiftFrom = kNoShift;
    int32_t mShiftBy = 0;
};

// The scan as a machine that takes the text in pieces (a piece may end anywhere, even between
// the '#' and the '|' of a comment opener), so the text need not be in one block.
//
// Rules, as the interpreter's reader reads them: a '\' outside comments takes the character
// after it as it is (in a string a '\"' does not end it; in code "#\(" is the character '(',
// and "a\(b" one symbol); a '"' outside comments flips the in-string state; a ';' outside
// strings comments out the rest of the line; '#|' outside strings opens a block comment that
// nests, where the '|' of the opener may also be the '|' of a closing '|#' (so '#|#' is a whole
// comment), and where a '\' is an ordinary character; every other '(' and ')' outside strings
// and comments pairs with the nearest unmatched one, a ')' with none before it is ignored and
// '(' left over at the end stay out of the index. (A symbol between bars, "|a(b|", is read as
// code: it is rare, and its parens would count.)
class ParenScanner {
  public:
    // Where the scan stands between two characters, apart from its stack of open parens.
    struct Lex {
        // Escaped, StringEscaped: after a '\' in code or in a string.
        enum class State : uint8_t {
            Code,
            Hash,
            String,
            LineComment,
            BlockComment,
            Escaped,
            StringEscaped,
            Symbol,  // in a |...| symbol name, where only '|' and '\\' count
            SymbolEscaped
        };
        State state = State::Code;
        // In a block comment: its depth and the character before (only '#' and '|' count).
        char prev = 0;
        int64_t commentDepth = 0;
        // Whether the rest of a text scans the same from either.
        bool operator==(const Lex& o) const;
        bool operator!=(const Lex& o) const { return !(*this == o); }
    };

    // Starts a scan whose pairs go into the two maps (emptied here).
    void Begin(ParenMap& openToClose, ParenMap& closeToOpen);
    // Starts a scan of the text from position `pos` on, where the scan stands at `lex` with no
    // open paren pending; the pairs go into the two maps (emptied here), and if
    // `unmatchedCloses` is given, every ')' with no '(' to pair with goes there (key only).
    void Resume(ParenMap& openToClose, ParenMap& closeToOpen, ParenMap* unmatchedCloses,
                int64_t pos, const Lex& lex);
    // The next piece of the text, one ScanByte per character.
    void Feed(const char* bytes, size_t length);
    // The next piece of the text as characters.
    void Feed(const wchar_t* text, size_t length);
    // The text has ended: drops the open parens left unmatched.
    void End();

    // Where the scan stands: the position of the next character, its state there and how many
    // open parens wait for their close.
    int64_t Pos() const { return mPos; }
    Lex LexState() const { return {mState, mPrev, mCommentDepth}; }
    size_t Depth() const { return mDepth; }

    // Where the bytes that matter lie in a block of 64: bit i for the block's byte i.
    struct BlockMasks {
        uint64_t quote, semicolon, newline, open, close, hash, pipe, backslash;
    };

  private:
    using State = Lex::State;

    // Room for `parens` more parens in the maps and the stack.
    void MakeRoom(size_t parens);
    // The scan of one character at position `pos`.
    void Step(char c, int32_t pos);
    // One paren at position `pos`, given room.
    void Paren(bool open, int32_t pos);

    static constexpr size_t kChunkBlocks = 64;

    ParenMap* mOpenToClose = nullptr;
    ParenMap* mCloseToOpen = nullptr;
    ParenMap* mUnmatchedCloses = nullptr;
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
