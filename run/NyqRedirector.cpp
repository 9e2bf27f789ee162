#include "NyqRedirector.h"

#include <cstring>
#include <iostream>

#include <wx/string.h>

#include "NyqTextCtrl.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Also tells whether
// the bytes are plain ASCII, the common case, which needs no decoding at all.
bool IsUtf8(const unsigned char* p, const unsigned char* end, bool* ascii) {
    *ascii = true;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        *ascii = false;
        int follow;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (end - p <= follow) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i <= follow; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += follow + 1;
    }
    return true;
}

}  // namespace

wxString DecodeOutputLine(const char* bytes, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    bool ascii;
    if (IsUtf8(p, p + size, &ascii)) {
        return ascii ? wxString::FromAscii(bytes, size) : wxString::FromUTF8Unchecked(bytes, size);
    }
    return wxString(bytes, wxConvISO8859_1, size);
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
