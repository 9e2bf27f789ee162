// NyqRedirector: while a script runs, carries what is written to std::cout into the output
// view: each write's finished lines in one append, and at each flush the part of a line that
// has no newline yet, so that text shows as it comes. The view is kept bounded (OutputLog).
// Given a RunMarkFilter, Kettova's own marks are taken out of the bytes before anything else
// sees them, and each one is handed on as soon as the text before it is in the view.
#pragma once

#include <streambuf>
#include <string>

#include <wx/string.h>

#include "run/OutputLog.h"

class NyqTextCtrl;
class RunMarkFilter;

class NyqRedirector : public std::streambuf {
  public:
    // Installs itself as the buffer of std::cout; the control is not owned. `droppedLines`
    // counts the lines dropped from the view's top so far (see OutputLog); null: this run's
    // own count. `marks` (not owned; may be null) filters the bytes first.
    explicit NyqRedirector(NyqTextCtrl* outputCtrl, long* droppedLines = nullptr,
                           const OutputLimits& limits = OutputLimits(),
                           RunMarkFilter* marks = nullptr);
    // Gives std::cout its earlier buffer back, then shows what is left of a line (and of a
    // line break, see OutputLog).
    ~NyqRedirector() override;

    NyqRedirector(const NyqRedirector&) = delete;
    NyqRedirector& operator=(const NyqRedirector&) = delete;

  protected:
    // No put area is ever set: a single character written arrives here, a longer write in
    // xsputn.
    int overflow(int ch) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    // Shows the part of a line written so far.
    int sync() override;

  private:
    // Takes bytes that are output (filtered if there is a filter) into mPending.
    void Take(const char* bytes, size_t count);
    // Appends the finished lines of mPending.
    void AppendLines();
    // Appends all of mPending; unless `all`, bytes that may begin a character whose other
    // bytes are still to come wait for them.
    void AppendPending(bool all);
    void Append(const char* bytes, size_t size);

    std::string mPending;
    RunMarkFilter* mMarks;
    std::string mFiltered;  // scratch: what the filter passes on
    std::streambuf* mSavedBuffer;
    NyqTextCtrl* mOutputCtrl;
    long mOwnDropped = 0;
    OutputLog mLog;
    // Scratch for one append's text, decoded (what is valid UTF-8 as UTF-8, each other byte as
    // the character with the same code, so that no byte is ever lost).
    std::wstring mWide;
    wxString mText;
};
