// TrackedRanges: stretches of a text that follow its edits, as marks in an editor do: text
// inserted before a stretch moves it, text inserted inside it or deleted from it changes its
// length, and a stretch whose text is all deleted is dropped. NyqTextCtrl tells the ones
// registered with it of every edit (NyqTextCtrl::TrackRanges). Needs no display.
#pragma once

#include <cstddef>
#include <vector>

class TrackedRanges {
  public:
    struct Range {
        long start = -1;  // -1: dropped
        long end = -1;    // one past the last character
        bool Dropped() const { return start < 0; }
    };

    // Adds the stretch [start, end) and returns its number (numbers count up from 0 until
    // Clear). An empty stretch is dropped at the first deletion that reaches it.
    size_t Add(long start, long end);
    // The stretch numbered `id`, where it is now.
    const Range& Get(size_t id) const { return mRanges[id]; }
    size_t Size() const { return mRanges.size(); }
    // Whether any stretch is still there.
    bool AnyLeft() const;
    void Clear() { mRanges.clear(); }
    // Drops every stretch: the text was replaced in a way that keeps no positions.
    void DropAll();

    // `removed` characters at `pos` gave way to `inserted` ones.
    void NoteEdit(long pos, long removed, long inserted);

  private:
    std::vector<Range> mRanges;
};
