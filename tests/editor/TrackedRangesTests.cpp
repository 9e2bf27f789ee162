// Stretches of a text that follow its edits: a table of edits against one stretch, and random
// edits against a copy of the text that marks the stretch's characters.
#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "editor/TrackedRanges.h"

namespace {

TEST(TrackedRangesTest, AStretchFollowsEachEdit) {
    struct Case {
        const char* name;
        long pos, removed, inserted;
        long start, end;  // -1, -1: dropped
    };
    // The stretch is [10, 20).
    const Case cases[] = {
        {"inserted before", 2, 0, 3, 13, 23},
        {"inserted at its start", 10, 0, 3, 13, 23},
        {"inserted inside", 15, 0, 3, 10, 23},
        {"inserted at its end", 20, 0, 3, 10, 20},
        {"deleted before", 2, 5, 0, 5, 15},
        {"deleted up to its start", 5, 5, 0, 5, 15},
        {"deleted across its start", 8, 4, 0, 8, 16},
        {"deleted inside", 12, 3, 0, 10, 17},
        {"deleted across its end", 18, 5, 0, 10, 18},
        {"deleted after", 25, 5, 0, 10, 20},
        {"all of it deleted", 10, 10, 0, -1, -1},
        {"deleted with more around", 5, 20, 0, -1, -1},
        {"all of it replaced", 10, 10, 4, -1, -1},
        {"part of it replaced", 12, 2, 5, 10, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedRanges ranges;
        const size_t id = ranges.Add(10, 20);
        ranges.NoteEdit(c.pos, c.removed, c.inserted);
        EXPECT_EQ(c.start, ranges.Get(id).start);
        EXPECT_EQ(c.end, ranges.Get(id).end);
        EXPECT_EQ(c.start >= 0, ranges.AnyLeft());
    }
}

TEST(TrackedRangesTest, StretchesKeepTheirCharactersThroughRandomEdits) {
    // The text holds 'a' in the stretch and '.' elsewhere; inserted text is '+'. The stretch
    // always covers exactly the 'a' left, and the '+' inserted strictly inside it.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::string text = std::string(20, '.') + std::string(10, 'a') + std::string(20, '.');
        TrackedRanges ranges;
        const size_t id = ranges.Add(20, 30);
        for (int step = 0; step < 30 && !ranges.Get(id).Dropped(); ++step) {
            const long pos = long(rng() % (text.size() + 1));
            const long removed = long(std::min<size_t>(rng() % 6, text.size() - size_t(pos)));
            const long inserted = long(rng() % 4);
            const TrackedRanges::Range before = ranges.Get(id);
            ranges.NoteEdit(pos, removed, inserted);
            text.erase(size_t(pos), size_t(removed));
            const bool inside = pos > before.start && pos < before.end;
            text.insert(size_t(pos), std::string(size_t(inserted), inside ? '+' : '.'));
            const TrackedRanges::Range r = ranges.Get(id);
            const size_t as = std::count(text.begin(), text.end(), 'a');
            if (r.Dropped()) {
                EXPECT_EQ(0u, as);
                break;
            }
            const std::string stretch = text.substr(size_t(r.start), size_t(r.end - r.start));
            EXPECT_EQ(as, size_t(std::count(stretch.begin(), stretch.end(), 'a')));
            EXPECT_EQ(std::string::npos, stretch.find('.')) << text;
        }
    }
}

}  // namespace
