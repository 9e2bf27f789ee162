// RunMarkFilter: takes Kettova's own marks out of what a run prints, before anything is decoded
// or shown. A mark is "\x01kettova:" TOKEN ":" KIND ":" PAYLOAD, with the run's token, and ends
// with "\x01", or with "\x02" and a newline that belongs to the mark (the interpreter's output
// is line-buffered: a mark that must arrive at once ends its line). Everything else passes
// through unchanged and at once, except the few bytes from a "\x01" that may still become a
// mark, which wait for what follows them. Without the token nothing is a mark: a script that
// prints something like one is just printing. Needs no window.
//
// Two kinds are the filter's own: after a mark of kind kQuiet the output is kept aside instead
// of passed on (the last kMaxQuiet bytes of it); a mark of kind kSpoken drops what was kept
// and passes output on again. Output still kept when the stream ends is passed on then, in
// its place: work done quietly shows what it printed only when it did not get to its end.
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

    // The last bytes passed on as output (up to kTail of them): what a mark came right after.
    const std::string& Tail() const { return mTail; }
    static constexpr size_t kTail = 512;
    // The longest payload kept; the rest of a longer one is dropped.
    static constexpr size_t kMaxPayload = size_t(1) << 20;
    static constexpr const char* kQuiet = "quiet";
    static constexpr const char* kSpoken = "spoken";
    static constexpr size_t kMaxQuiet = size_t(4) << 20;

  private:
    void Emit(const char* p, const char* end, std::string& out);

    const std::string mPrefix;  // "\x01kettova:" TOKEN ":"
    const Deliver mDeliver;
    std::string mHeld;         // bytes from a "\x01" that match the start of mPrefix
    bool mInMark = false;      // the prefix matched: the kind and payload follow
    bool mInKind = true;       // in the mark: still reading the kind
    bool mOwnNewline = false;  // a mark ended with "\x02": the newline next is its own
    Mark mMark;
    std::vector<Mark> mReady;
    std::string mTail;
    bool mQuiet = false;       // output is kept aside (kQuiet)
    std::string mQuietOutput;  // what was kept
    bool mQuietCut = false;    // its start was dropped
};
