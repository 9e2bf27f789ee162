#include "run/NyqRedirector.h"

#include <cstring>
#include <iostream>

#include <wx/string.h>

#include "editor/NyqTextCtrl.h"
#include "host/text/TextDecoding.h"
#include "run/RunMarkFilter.h"

NyqRedirector::NyqRedirector(NyqTextCtrl* outputCtrl, long* droppedLines,
                             const OutputLimits& limits, RunMarkFilter* marks)
    : mMarks(marks),
      mSavedBuffer(nullptr),
      mOutputCtrl(outputCtrl),
      mLog(outputCtrl, droppedLines ? droppedLines : &mOwnDropped, limits) {
    mSavedBuffer = std::cout.rdbuf(this);
}

NyqRedirector::~NyqRedirector() {
    std::cout.flush();
    std::cout.rdbuf(mSavedBuffer);
    if (mMarks) {
        mFiltered.clear();
        mMarks->Finish(mFiltered);
        mPending += mFiltered;
    }
    AppendPending(true);
    mLog.Finish();
    if (mMarks) {
        mMarks->DeliverMarks();
    }
}

int NyqRedirector::overflow(int ch) {
    // overflow() with no character only asks for room; there is nothing to append.
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    const char c = static_cast<char>(ch);
    xsputn(&c, 1);
    return 0;
}

std::streamsize NyqRedirector::xsputn(const char* bytes, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    if (!mMarks) {
        Take(bytes, size_t(count));
        return count;
    }
    mFiltered.clear();
    mMarks->Feed(bytes, size_t(count), mFiltered);
    Take(mFiltered.data(), mFiltered.size());
    // The text before a mark is in the view by now, unless its line is still unfinished.
    mMarks->DeliverMarks();
    return count;
}

void NyqRedirector::Take(const char* bytes, size_t count) {
    if (count == 0) {
        return;
    }
    mPending.append(bytes, count);
    if (std::memchr(bytes, '\n', count)) {
        AppendLines();
    }
}

int NyqRedirector::sync() {
    AppendPending(false);
    return 0;
}

void NyqRedirector::AppendLines() {
    const size_t newline = mPending.rfind('\n');
    if (newline == std::string::npos) {
        return;
    }
    Append(mPending.data(), newline + 1);
    mPending.erase(0, newline + 1);
}

void NyqRedirector::AppendPending(bool all) {
    size_t size = mPending.size();
    if (!all) {
        // A UTF-8 lead byte among the last three whose sequence is not complete yet.
        for (size_t back = 1; back <= 3 && back <= size; ++back) {
            const auto c = static_cast<unsigned char>(mPending[size - back]);
            if (c < 0x80) {
                break;
            }
            if (c >= 0xC0) {
                const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (need > back) {
                    size -= back;
                }
                break;
            }
        }
    }
    if (size == 0) {
        return;
    }
    Append(mPending.data(), size);
    mPending.erase(0, size);
}

void NyqRedirector::Append(const char* bytes, size_t size) {
    // Decoded in one go: a newline ends any byte sequence, so one line's stray byte cannot
    // change how the others read. The view gets the lines in one append.
    mWide.clear();
    DecodeUtf8(bytes, size, mWide);
    mText = mWide;
    mLog.Append(mText);
}
