// OutputLog: what a run appends to the output view, kept bounded as a terminal keeps its
// scrollback, so that a script printing without end can neither slow the view down nor fill
// the memory. A line longer than the line cap goes on in the next line of the view; when the
// view holds too many lines or characters, the oldest half goes in one chunk, and the first
// line says how many earlier lines were dropped in all.
#pragma once

#include <wx/string.h>

class NyqTextCtrl;

struct OutputLimits {
    long maxLines = 100000;     // lines of the view
    long maxLineLength = 2000;  // characters in one line of the view
    long maxChars = 8000000;    // characters of the view
};

class OutputLog {
  public:
    // `dropped` holds the count of lines dropped so far from `view`, kept by the view's owner
    // from one run to the next; when the view's first line no longer says that count (the
    // view was cleared), counting starts afresh.
    OutputLog(NyqTextCtrl* view, long* dropped, const OutputLimits& limits = OutputLimits());

    // Appends `text` (any number of lines, the last one perhaps unfinished) at the end.
    void Append(const wxString& text);

    // The first line of a view from which `count` earlier lines were dropped.
    static wxString Notice(long count);

  private:
    void Trim();

    NyqTextCtrl* mView;
    long* mDropped;
    OutputLimits mLimits;
    long mLines = 0;   // line breaks in the view
    long mChars = 0;   // characters in the view
    long mColumn = 0;  // characters in its last line
    wxString mPiece;   // scratch: the text as it goes in
};
