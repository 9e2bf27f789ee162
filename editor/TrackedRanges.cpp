/*
 * Stretches live in a vector indexed by the number Add returns, and a dropped one keeps its slot
 * as {-1, -1}, so later numbers stay valid. NoteEdit applies the deletion first, then the
 * insertion.
 */
#include "editor/TrackedRanges.h"

size_t TrackedRanges::Add(long start, long end) {
    // An end before the start is taken as the start: Add(5, 3) stores [5, 5).
    mRanges.push_back({start, end < start ? start : end});
    return mRanges.size() - 1;
}

bool TrackedRanges::AnyLeft() const {
    for (const Range& r : mRanges) {
        if (!r.Dropped()) {
            return true;
        }
    }
    return false;
}

void TrackedRanges::DropAll() {
    for (Range& r : mRanges) {
        r = Range();
    }
}

void TrackedRanges::NoteEdit(long pos, long removed, long inserted) {
    const long cut = pos + removed;
    for (Range& r : mRanges) {
        if (r.Dropped()) {
            continue;
        }
        if (removed > 0) {
            if (r.end <= pos || r.start >= cut) {
                // Untouched (before), or only moved (after).
            } else if (r.start >= pos && r.end <= cut) {
                r = Range();  // all of its text went
                continue;
            }
            // A point at or past the cut moves back by `removed`, and one inside the cut goes to
            // `pos`: with pos 4 and removed 3, 9 becomes 6 and 5 becomes 4.
            auto moved = [&](long x) { return x >= cut ? x - removed : (x > pos ? pos : x); };
            r.start = moved(r.start);
            r.end = moved(r.end);
        }
        if (inserted > 0) {
            // Inserted at its start: before it. Inserted at its end: after it.
            if (r.start >= pos) {
                r.start += inserted;
                r.end += inserted;
            } else if (r.end > pos) {
                r.end += inserted;
            }
        }
    }
}
