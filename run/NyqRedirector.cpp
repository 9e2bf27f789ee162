#include "NyqRedirector.h"

#include <iostream>

#include <wx/string.h>

#include "NyqTextCtrl.h"
#include "TextDecoding.h"

wxString DecodeOutputLine(const char* bytes, size_t size) {
    std::wstring text;
    DecodeUtf8(bytes, size, text);
    return wxString(text);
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
