// NyqRedirector: while a script runs, carries what is written to std::cout into the output
// view, one append per line (and one more at the end for a line left unterminated).
#pragma once

#include <streambuf>
#include <string>

class NyqTextCtrl;
class wxString;

// The text of one line of output: what is valid UTF-8 as UTF-8, each other byte as the
// character with the same code (ISO-8859-1), so that no byte is ever lost.
wxString DecodeOutputLine(const char* bytes, size_t size);

class NyqRedirector : public std::streambuf {
public:
    // Installs itself as the buffer of std::cout; the control is not owned.
    explicit NyqRedirector(NyqTextCtrl* outputCtrl);
    // Gives std::cout its earlier buffer back, then shows a line left unterminated.
    ~NyqRedirector() override;

    NyqRedirector(const NyqRedirector&) = delete;
    NyqRedirector& operator=(const NyqRedirector&) = delete;

protected:
    // No put area is ever set: every character written arrives here.
    int overflow(int ch) override;

private:
    void AppendPending();

    std::string mPending;
    std::streambuf* mSavedBuffer;
    NyqTextCtrl* mOutputCtrl;
};
