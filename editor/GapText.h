// GapText: a text control's characters as the paren scan reads them (ScanByte, one byte per
// character), kept current edit by edit, so that reading a character or scanning the whole
// text never asks the toolkit for a copy of it. A gap buffer: a run of edits at one place
// (typing) moves nothing but the gap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class GapText {
  public:
    size_t Length() const { return mBuf.size() - GapSize(); }
    // The scan byte of the character at `pos` (< Length()).
    char At(size_t pos) const { return pos < mGapStart ? mBuf[pos] : mBuf[pos + GapSize()]; }

    void Assign(std::wstring_view text);
    // `pos` <= Length().
    void Insert(size_t pos, std::wstring_view text);
    // pos + count <= Length().
    void Erase(size_t pos, size_t count);

    std::string Substr(size_t pos, size_t count) const;
    std::string ToString() const { return Substr(0, Length()); }
    // The text in two pieces, in order: before the gap and after it.
    std::string_view Front() const { return {mBuf.data(), mGapStart}; }
    std::string_view Back() const { return {mBuf.data() + mGapEnd, mBuf.size() - mGapEnd}; }
    // The bytes from `pos` (< Length()) to the end of the piece that holds it.
    std::string_view PieceAt(size_t pos) const {
        return pos < mGapStart ? Front().substr(pos) : Back().substr(pos - mGapStart);
    }
    // Bytes held, text and gap: what the copy costs in memory.
    size_t Capacity() const { return mBuf.size(); }

  private:
    size_t GapSize() const { return mGapEnd - mGapStart; }
    void MoveGap(size_t pos);
    // Copies the text positions [from, to) to `out`.
    void CopyOut(size_t from, size_t to, char* out) const;
    // Rebuilds the buffer with the gap at `pos` and room for `need` more characters.
    void Regrow(size_t pos, size_t need);

    std::vector<char> mBuf;
    size_t mGapStart = 0;
    size_t mGapEnd = 0;
};
