#include "run/RunMarkFilter.h"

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
                    if (mMark.kind == kQuiet) {
                        mQuiet = true;
                    } else if (mMark.kind == kSpoken) {
                        mQuiet = false;
                        mQuietOutput.clear();
                        mQuietCut = false;
                    }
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

void RunMarkFilter::Emit(const char* p, const char* end, std::string& out) {
    if (p == end) {
        return;
    }
    if (mQuiet) {
        mQuietOutput.append(p, end);
        if (mQuietOutput.size() > kMaxQuiet) {
            // Cut where a line starts, so that what is shown begins with a whole line.
            size_t cut = mQuietOutput.size() - kMaxQuiet / 2;
            const size_t line = mQuietOutput.find('\n', cut);
            cut = line == std::string::npos ? cut : line + 1;
            mQuietOutput.erase(0, cut);
            mQuietCut = true;
        }
    } else {
        out.append(p, end);
    }
    // Kept or passed on, it is what a mark comes right after.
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
    mInMark = false;
    mInKind = true;
    mOwnNewline = false;
    mMark = Mark();
    if (mQuiet) {
        mQuiet = false;
        if (mQuietCut) {
            out += "[...]\n";
        }
        out += mQuietOutput;
        mQuietOutput.clear();
        mQuietCut = false;
    }
}
