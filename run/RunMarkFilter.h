// RunMarkFilter: takes Kettova's own marks out of what a run prints, before anything is decoded
// or shown. A mark is "\x01kettova:" TOKEN ":" KIND ":" PAYLOAD, with the run's token, and ends
// with "\x01", or with "\x02" and a newline that belongs to the mark (the interpreter's output
// is line-buffered: a mark that must arrive at once ends its line). Everything else passes
// through unchanged and at once, except the few bytes from a "\x01" that may still become a
// mark, which wait for what follows them. Without the token nothing is a mark: a script that
// prints something like one is just printing. Needs no window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class RunMarkFilter {
  public:
    struct Mark {
        std::string kind;
        std::string payload;
        // The output the mark came right after (up to kTail bytes), taken when it began: what
        // follows it in the same read is not in it.
        std::string before;
    };
    // Called with each whole mark, in order, by DeliverMarks.
    using Deliver = std::function<void(const Mark& mark)>;

    RunMarkFilter(const std::string& token, Deliver deliver);

    // Appends the output that `data` brings to `out`; marks completed in it wait for
    // DeliverMarks (the caller shows the output before them first).
    void Feed(const char* data, size_t size, std::string& out);
    // Hands the marks completed so far to the deliverer.
    void DeliverMarks();
    // The stream has ended: held bytes that are no mark go to `out`; a mark cut off by the
    // end is dropped (it was Kettova's own).
    void Finish(std::string& out);

    // Two kinds the filter acts on itself, as soon as they are complete. After "break", a line
    // "if continued: ..." right before the mark is dropped (the interpreter's break loop adds
    // it to an error message). "quiet" N: the next N bytes of output are dropped (text printed
    // for the host only). Both are delivered too.
    static constexpr const char* kBreakKind = "break";
    static constexpr const char* kQuietKind = "quiet";
    // Two more for work done quietly (also delivered): after "aside" the output is kept aside
    // instead of passed on (its last kMaxAside bytes); "drop-aside" drops what was kept and
    // passes output on again. Output still kept when the stream ends is passed on then, in its
    // place: such work shows what it printed only when it did not get to its end.
    static constexpr const char* kAsideKind = "aside";
    static constexpr const char* kDropAsideKind = "drop-aside";
    static constexpr size_t kMaxAside = size_t(4) << 20;

    // The last bytes passed on as output (up to kTail of them): what a mark came right after.
    const std::string& Tail() const { return mTail; }
    static constexpr size_t kTail = 512;
    // The longest payload kept; the rest of a longer one is dropped.
    static constexpr size_t kMaxPayload = size_t(1) << 20;

  private:
    // Output on its way out: held while it may be a line a "break" mark drops, skipped while
    // a "quiet" mark's bytes last.
    void Emit(const char* p, const char* end, std::string& out);
    void PassOn(const char* p, const char* end, std::string& out);
    void MarkDone(std::string& out);

    const std::string mPrefix;  // "\x01kettova:" TOKEN ":"
    const Deliver mDeliver;
    std::string mHeld;         // bytes from a "\x01" that match the start of mPrefix
    bool mInMark = false;      // the prefix matched: the kind and payload follow
    bool mInKind = true;       // in the mark: still reading the kind
    bool mOwnNewline = false;  // a mark ended with "\x02": the newline next is its own
    Mark mMark;
    std::vector<Mark> mReady;
    std::string mTail;
    bool mAtLineStart = true;
    std::string mLineHeld;     // a line that may be "if continued: ...", from its start
    size_t mQuiet = 0;         // bytes still to drop
    bool mAside = false;       // output is kept aside (kAsideKind)
    std::string mAsideOutput;  // what was kept
    bool mAsideCut = false;    // its start was dropped
};
