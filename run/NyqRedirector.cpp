#include "run/NyqRedirector.h"

#include <cstring>
#include <iostream>

#include <wx/string.h>

#include "editor/NyqTextCtrl.h"
#include "host/TextDecoding.h"

wxString DecodeOutputLine(const char* bytes, size_t size) {
    std::wstring text;
    DecodeUtf8(bytes, size, text);
    return wxString(text);
}

NyqRedirector::NyqRedirector(NyqTextCtrl* outputCtrl, long* droppedLines,
                             const OutputLimits& limits)
    : mSavedBuffer(nullptr),
      mOutputCtrl(outputCtrl),
      mLog(outputCtrl, droppedLines ? droppedLines : &mOwnDropped, limits) {
    mSavedBuffer = std::cout.rdbuf(this);
}

NyqRedirector::~NyqRedirector() {
    std::cout.flush();
    std::cout.rdbuf(mSavedBuffer);
    AppendPending(true);
}

int NyqRedirector::overflow(int ch) {
    // overflow() with no character only asks for room; there is nothing to append.
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    mPending += static_cast<char>(ch);
    if (ch == '\n') {
        AppendLines();
    }
    return 0;
}

std::streamsize NyqRedirector::xsputn(const char* bytes, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    mPending.append(bytes, count);
    if (std::memchr(bytes, '\n', count)) {
        AppendLines();
    }
    return count;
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
    // Each line is decoded on its own, so that one line's stray byte does not change how the
    // others read; the view gets them in one append.
    mText.clear();
    const char* const end = bytes + size;
    while (bytes < end) {
        const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
        const char* next = newline ? newline + 1 : end;
        mText += DecodeOutputLine(bytes, next - bytes);
        bytes = next;
    }
    mLog.Append(mText);
}
