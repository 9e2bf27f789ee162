// The search behind the find dialog, on plain text: no window needed.
#pragma once

#include <vector>

#include <wx/string.h>

struct FindRequest {
    wxString what;
    long start = 0;     // the caret: where the search begins
    bool down = false;  // forwards from the caret, else backwards
    bool matchCase = false;
    // Only where `what` is not part of a longer name: no symbol character of Lisp right
    // before or after it (where `what` itself begins or ends with one).
    bool wholeWord = false;
    bool findNext = false;  // the same string again: step over the match at the caret
};

// Returns where the first match in the requested direction begins, or -1. A first search
// accepts a match that begins right at the caret; finding the same string again steps over
// it. The search never wraps around. Without matchCase both sides are upper-cased character
// by character (positions stay those of `text`), with Unicode's case rules whatever the C
// library's locale is.
long FindInText(const wxString& text, const FindRequest& request);

// Every match in the whole text, from its start, none overlapping the one before; `start`,
// `down` and `findNext` play no part.
std::vector<long> FindAllInText(const wxString& text, const FindRequest& request);

// Whether the `length` characters at `pos` are a match (the selection Replace replaces).
bool IsMatchAt(const wxString& text, long pos, long length, const FindRequest& request);
