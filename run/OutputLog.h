// OutputLog: what a run appends to the output view, kept bounded as a terminal keeps its
// scrollback, so that a script printing without end can neither slow the view down nor fill
// the memory. A line longer than the line cap goes on in the next line of the view; when the
// view holds too many lines or characters, the oldest half goes in one chunk, and the first
// line says how many earlier lines were dropped in all.
//
// A line is what the script printed up to a line feed ("\r\n" too), and every count and every
// cut is of such lines. The view (a GTK text view, which takes "\r", "\n", "\r\n" and U+2029
// each for a line break) is given nothing else that breaks a line: a carriage return the script
// printed shows as U+240D, a paragraph separator as U+00B6, and the breaks of a line longer than
// the cap are carriage returns, so that the text itself tells them from the line ends, from one
// run to the next. A drop cuts where a printed line starts, unless a printed line longer than
// all the view keeps is in the way: that one keeps its end, and the first line says so.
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

    // Appends `text` (any number of lines, the last one perhaps unfinished) at the end. A
    // carriage return at its very end waits for what comes next: it may begin "\r\n".
    void Append(const wxString& text);
    // Shows what waits (the run has ended).
    void Finish();

    // The first line of a view from which `count` earlier lines were dropped; `partial`: the
    // last of them lost only its start, and its end is the line after the notice.
    static wxString Notice(long count, bool partial = false);

    // The break of a line longer than the cap, and what the view shows for a carriage return
    // and a paragraph separator that the script printed.
    static constexpr wchar_t kWrap = L'\r';
    static constexpr wchar_t kShownReturn = L'\u240D';
    static constexpr wchar_t kShownParagraph = L'\u00B6';

  private:
    // `text` as the view shows it (see above); either `text` itself or mShown.
    const wxString& Shown(const wxString& text);
    void AppendShown(const wxString& text);
    // Whether line `line` of the view starts a printed line.
    bool StartsLine(long line) const;
    void Trim();

    NyqTextCtrl* mView;
    long* mDropped;
    OutputLimits mLimits;
    long mLines = 0;              // line breaks in the view
    long mChars = 0;              // characters in the view
    long mColumn = 0;             // characters in its last line
    bool mNotice = false;         // the view's first line is the notice
    bool mNoticePartial = false;  // ... and the line after it is the end of a line
    bool mReturnWaits = false;
    wxString mShown;  // scratch: the text with its carriage returns resolved
    wxString mPiece;  // scratch: the text as it goes in
};
