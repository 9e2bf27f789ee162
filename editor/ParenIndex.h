// ParenIndex: keeps a text's paren index (the two maps ScanParens fills) equal to a whole pass
// over the text while the text is edited, scanning again only where an edit can change
// something. Needs no display: tests and the fuzzer check it against the whole pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/GapText.h"
#include "editor/ParenScan.h"

class ParenIndex {
  public:
    // The maps are the index this class keeps; they belong to the caller. The block lengths
    // are for tests, which want many blocks in small texts.
    ParenIndex(ParenMap& openToClose, ParenMap& closeToOpen, size_t minBlock = kMinBlock,
               size_t maxBlock = kMaxBlock);

    // The text is about to change at `pos`: `removed` characters there give way to `inserted`.
    // Edits pile up until the next Refresh.
    void NoteEdit(size_t pos, size_t removed, size_t inserted);
    // Brings the index up to `text`, the text after the edits noted since the last refresh.
    void Refresh(const GapText& text);
    // The next refresh scans the whole text (the edits since the last one are not known).
    void Invalidate() { mValid = false; }

    // Empty if the index and everything kept beside it equal a whole pass over `text`;
    // otherwise the first difference.
    std::string Verify(const GapText& text) const;

    // The text is cut into blocks, each starting where the scan's state is kept; a block ends
    // after at least kMinBlock characters where no paren is open, or at kMaxBlock.
    static constexpr size_t kMinBlock = 2048;
    static constexpr size_t kMaxBlock = 65536;

    // ---- for the balance check before a run and the locations of its errors ----
    // As of the last Refresh; `text` is the text of that refresh.
    // The first '(' that stays unmatched, the first ')' that closes nothing; -1 if none.
    long FirstUnmatchedOpen() const;
    long FirstUnmatchedClose() const;
    // The scan's state at the end of the text (a string or block comment still open).
    const ParenScanner::Lex& LexAtEnd() const { return mEndLex; }
    // The scan's state just before position `pos`.
    ParenScanner::Lex LexAt(const GapText& text, size_t pos) const;
    // Where the string or block comment still open at the end begins; -1 if none is.
    long OpenStretchStart(const GapText& text) const;
    // Whether a '(' at `open` is matched, and where its ')' is.
    bool CloseOf(long open, long* close) const { return mOpenToClose.Find(open, close); }
    // The matched pairs at top level (inside no other pair), in order.
    void TopLevelPairs(std::vector<ParenMap::Entry>& pairs) const;
    // The first '(' after `pos` that is the first character of its line; -1 if none.
    long NextOpenStartingLine(const GapText& text, long pos) const;
    // The first character in [from, to) that is neither blank nor in a comment, with the scan
    // at `lex` at `from` (Code just after a ')'); `to` if there is none.
    static size_t FirstNonBlank(const GapText& text, size_t from, size_t to,
                                const ParenScanner::Lex& lex);

    // ---- where a caret stands (for help at the caret), answered from the index ----
    // The caret position `pos` lies between the characters pos - 1 and pos. Both ask for an
    // index brought up to `text` by Refresh.
    // The innermost '(' enclosing `pos`: the last '(' before it whose ')' is at or after it, or
    // that stays unmatched; -1 if none (or if more than kMaxEnclosingSteps earlier forms on one
    // level would have to be stepped over to find it).
    long EnclosingOpen(long pos) const;
    static constexpr int kMaxEnclosingSteps = 20000;
    // What the character at `pos` would be read as: code, inside a string, inside a comment.
    enum class Lexical { Code, String, Comment };
    Lexical LexicalAt(const GapText& text, long pos) const;
    // The ')' that pairs with the '(' at `open`; -1 if that '(' stays unmatched, -2 if there is
    // no '(' there (in code).
    long PairedClose(long open) const;

    // ---- for indentation (LispIndent.cpp) ----
    // The outermost '(' enclosing `pos` (the start of the top-level form around it); -1 at top
    // level. Steps over the top-level forms of at most one block (the last that starts with no
    // paren open), so it costs little anywhere in a big text.
    long OutermostOpen(long pos) const;

  private:
    struct Block {
        size_t length;
        // Open parens waiting for their close at the block's start, and the scan's state there.
        size_t depth;
        ParenScanner::Lex lex;
    };

    // Takes the parens still open at the end of a scan out of its pairs into `left`.
    static void TakeLeftOpen(ParenMap& opens, ParenMap& left, ParenScanner& scanner);
    void Rebuild(const GapText& text);
    void Update(const GapText& text, size_t pos, size_t removed, size_t inserted);
    // Feeds the characters [from, from + n) to mScanner.
    void Feed(const GapText& text, size_t from, size_t n);
    // Feeds [from, to), opening a new block in `blocks` wherever one may end before `to`.
    void FeedCutting(const GapText& text, size_t from, size_t to, std::vector<Block>& blocks);
    // Moves every position at or past `from` (none lies in [gapFrom, from)) by `by`.
    void Shift(long gapFrom, long from, long by);
    // Replaces the entries of `map` in [lo, hi) (indexes) by `fresh`, and moves the entries
    // after them by `by`.
    void Splice(ParenMap& map, size_t lo, size_t hi, const ParenMap& fresh, long by);

    ParenMap& mOpenToClose;
    ParenMap& mCloseToOpen;
    const size_t mMinBlock;
    const size_t mMaxBlock;
    // The '(' that stay unmatched and the ')' with nothing to pair with (keys only).
    ParenMap mUnmatchedOpens;
    ParenMap mUnmatchedCloses;
    std::vector<Block> mBlocks;
    bool mValid = false;
    ParenScanner::Lex mEndLex;  // the scan's state at the end of the text

    // The edits noted since the last refresh, as one: [mLo, mOldHi) of the old text became
    // [mLo, mNewHi) of the new.
    bool mDirty = false;
    size_t mLo = 0, mOldHi = 0, mNewHi = 0;

    // Scratch, kept to spare allocations.
    ParenScanner mScanner;
    ParenMap mRunOpens, mRunCloses, mRunStrays, mRunLeftOpen;
    std::vector<Block> mRunBlocks;
};
