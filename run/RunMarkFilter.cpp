#include "run/RunMarkFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A kind is a short name of Kettova's own; more than this is no kind of ours.
constexpr size_t kMaxKind = 64;

void AppendCapped(std::string& to, const char* p, const char* end, size_t cap) {
    if (to.size() < cap) {
        to.append(p, std::min(size_t(end - p), cap - to.size()));
    }
}

}  // namespace

RunMarkFilter::RunMarkFilter(const std::string& token, Deliver deliver)
    : mPrefix("\x01kettova:" + token + ":"), mDeliver(std::move(deliver)) {}

void RunMarkFilter::Feed(const char* data, size_t size, std::string& out) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        if (mOwnNewline) {
            mOwnNewline = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        if (mInMark) {
            const char* stop = p;
            while (stop < end && *stop != '\x01' && *stop != '\x02') {
                ++stop;
            }
            if (stop == end) {
                stop = nullptr;
            }
            const char* to = stop ? stop : end;
            if (mInKind) {
                const char* colon = static_cast<const char*>(std::memchr(p, ':', to - p));
                AppendCapped(mMark.kind, p, colon ? colon : to, kMaxKind);
                if (colon) {
                    mInKind = false;
                    p = colon + 1;
                    continue;
                }
            } else {
                AppendCapped(mMark.payload, p, to, kMaxPayload);
            }
            p = to;
            if (stop) {
                // A mark whose kind never ended is cut short: nothing to deliver.
                if (!mInKind) {
                    MarkDone(out);
                    mReady.push_back(std::move(mMark));
                }
                mMark = Mark();
                mInMark = false;
                mInKind = true;
                mOwnNewline = *stop == '\x02';
                p = stop + 1;
            }
            continue;
        }
        if (!mHeld.empty()) {
            while (p < end && mHeld.size() < mPrefix.size() && *p == mPrefix[mHeld.size()]) {
                mHeld += *p++;
            }
            if (mHeld.size() == mPrefix.size()) {
                mHeld.clear();
                mInMark = true;
                mMark.before = mTail;
                continue;
            }
            if (p == end) {
                return;  // may still become a mark
            }
            // Just output. Only the prefix's first byte is a "\x01", so the held bytes hold no
            // other start of a mark; the byte that did not match is looked at afresh.
            std::string held;
            held.swap(mHeld);
            Emit(held.data(), held.data() + held.size(), out);
            continue;
        }
        const char* start = static_cast<const char*>(std::memchr(p, '\x01', end - p));
        if (!start) {
            Emit(p, end, out);
            return;
        }
        Emit(p, start, out);
        mHeld.assign(1, '\x01');
        p = start + 1;
    }
}

namespace {

constexpr char kContinued[] = "if continued: ";
constexpr size_t kContinuedLength = sizeof kContinued - 1;

// Whether `text` (from a line's start) is or may still become an "if continued: " line.
bool MayBeContinued(const std::string& text) {
    const size_t n = std::min(text.size(), kContinuedLength);
    return text.compare(0, n, kContinued, n) == 0;
}

}  // namespace

void RunMarkFilter::MarkDone(std::string& out) {
    if (mMark.kind == kBreakKind) {
        // The line the break loop added right before the mark.
        if (!mLineHeld.empty() && mLineHeld.back() == '\n' && MayBeContinued(mLineHeld)) {
            mLineHeld.clear();
            mAtLineStart = true;
        }
    } else if (mMark.kind == kQuietKind) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(mMark.payload.c_str(), &end, 10);
        if (end && *end == '\0' && !mMark.payload.empty()) {
            mQuiet = size_t(n);
        }
    } else if (mMark.kind == kAsideKind) {
        mAside = true;
    } else if (mMark.kind == kDropAsideKind) {
        mAside = false;
        mAsideOutput.clear();
        mAsideCut = false;
    }
    (void)out;
}

void RunMarkFilter::Emit(const char* p, const char* end, std::string& out) {
    while (p < end) {
        if (mQuiet > 0) {
            const size_t skip = std::min(mQuiet, size_t(end - p));
            mQuiet -= skip;
            p += skip;
            continue;
        }
        if (!mLineHeld.empty()) {
            if (mLineHeld.back() == '\n') {
                // Something follows the held line that is no "break" mark: it is output.
                std::string held;
                held.swap(mLineHeld);
                PassOn(held.data(), held.data() + held.size(), out);
                mAtLineStart = true;
                continue;
            }
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* to = newline ? newline + 1 : end;
            mLineHeld.append(p, to);
            p = to;
            if (!MayBeContinued(mLineHeld) || mLineHeld.size() > 4096) {
                std::string held;
                held.swap(mLineHeld);
                PassOn(held.data(), held.data() + held.size(), out);
                mAtLineStart = held.back() == '\n';
            }
            continue;
        }
        // Pass on up to the next line that may be one to hold.
        const char* q = p;
        const char* hold = nullptr;
        bool atStart = mAtLineStart;
        while (q < end) {
            if (atStart && *q == 'i') {
                const size_t n = std::min(kContinuedLength, size_t(end - q));
                if (std::memcmp(q, kContinued, n) == 0) {
                    hold = q;
                    break;
                }
            }
            const char* newline = static_cast<const char*>(std::memchr(q, '\n', end - q));
            if (!newline) {
                atStart = false;
                q = end;
                break;
            }
            q = newline + 1;
            atStart = true;
        }
        if (!hold) {
            PassOn(p, end, out);
            mAtLineStart = atStart;
            return;
        }
        PassOn(p, hold, out);
        mLineHeld.assign(1, *hold);
        p = hold + 1;
        mAtLineStart = false;
    }
}

void RunMarkFilter::PassOn(const char* p, const char* end, std::string& out) {
    if (p == end) {
        return;
    }
    if (mAside) {
        mAsideOutput.append(p, end);
        if (mAsideOutput.size() > kMaxAside) {
            // Cut where a line starts, so that what is shown begins with a whole line.
            size_t cut = mAsideOutput.size() - kMaxAside / 2;
            const size_t line = mAsideOutput.find('\n', cut);
            cut = line == std::string::npos ? cut : line + 1;
            mAsideOutput.erase(0, cut);
            mAsideCut = true;
        }
    } else {
        out.append(p, end);
    }
    // Kept aside or passed on, it is what a mark comes right after.
    const size_t n = size_t(end - p);
    if (n >= kTail) {
        mTail.assign(end - kTail, end);
    } else {
        if (mTail.size() + n > kTail) {
            mTail.erase(0, mTail.size() + n - kTail);
        }
        mTail.append(p, end);
    }
}

void RunMarkFilter::DeliverMarks() {
    // A handler may feed output of its own; marks it completes wait for the next call.
    std::vector<Mark> ready;
    ready.swap(mReady);
    for (const Mark& mark : ready) {
        if (mDeliver) {
            mDeliver(mark);
        }
    }
}

void RunMarkFilter::Finish(std::string& out) {
    if (!mHeld.empty()) {
        std::string held;
        held.swap(mHeld);
        Emit(held.data(), held.data() + held.size(), out);
    }
    if (!mLineHeld.empty()) {
        std::string held;
        held.swap(mLineHeld);
        PassOn(held.data(), held.data() + held.size(), out);
    }
    mInMark = false;
    mInKind = true;
    mOwnNewline = false;
    mMark = Mark();
    if (mAside) {
        mAside = false;
        if (mAsideCut) {
            out += "[...]\n";
        }
        out += mAsideOutput;
        mAsideOutput.clear();
        mAsideCut = false;
    }
}
