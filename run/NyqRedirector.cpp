#include "NyqRedirector.h"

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

NyqRedirector::NyqRedirector(NyqTextCtrl* outputCtrl)
    : mSavedBuffer(nullptr), mOutputCtrl(outputCtrl) {
    mSavedBuffer = std::cout.rdbuf(this);
}

NyqRedirector::~NyqRedirector() {
    // Still this buffer, whose sync does nothing: a partial line is not pushed out here.
    std::cout.flush();
    std::cout.rdbuf(mSavedBuffer);
    if (!mPending.empty()) {
        AppendPending();
    }
}

int NyqRedirector::overflow(int ch) {
    // overflow() with no character only asks for room; there is nothing to append.
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    mPending += static_cast<char>(ch);
    if (ch == '\n') {
        AppendPending();
    }
    return 0;
}

void NyqRedirector::AppendPending() {
    mOutputCtrl->AppendText(DecodeOutputLine(mPending.data(), mPending.size()));
    mPending.clear();
}
