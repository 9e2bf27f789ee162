#include "run/OutputLog.h"

#include <algorithm>
#include <cwchar>

#include <wx/intl.h>
#include <wx/numformatter.h>

#include "editor/NyqTextCtrl.h"

OutputLog::OutputLog(NyqTextCtrl* view, long* dropped, const OutputLimits& limits)
    : mView(view), mDropped(dropped), mLimits(limits) {
    const long lines = mView->GetTextLineCount();
    mLines = lines - 1;
    mChars = mView->GetLastPosition();
    mColumn = mView->GetLineLength(lines - 1);
    if (mColumn < 0) {
        mColumn = 0;
    }
    if (*mDropped > 0) {
        const wxString first = mView->GetLineText(0);
        mNoticePartial = first == Notice(*mDropped, true);
        mNotice = mNoticePartial || first == Notice(*mDropped);
        if (!mNotice) {
            *mDropped = 0;
        }
    }
}

wxString OutputLog::Notice(long count, bool partial) {
    const wxString number =
        wxNumberFormatter::ToString(count, wxNumberFormatter::Style_WithThousandsSep);
    if (partial) {
        return wxString::Format(_("[%s earlier lines dropped, the last one only in part]"), number);
    }
    return wxString::Format(_("[%s earlier lines dropped]"), number);
}

const wxString& OutputLog::Shown(const wxString& text) {
    const wchar_t* const begin = text.wc_str();
    const wchar_t* const end = begin + text.length();
    const auto odd = [end](const wchar_t* p) {
        while (p < end && *p != L'\r' && *p != L'\u2029') {
            ++p;
        }
        return p;
    };
    const wchar_t* p = odd(begin);
    if (begin == end || (p == end && !mReturnWaits)) {
        return text;
    }
    mShown.clear();
    if (mReturnWaits) {
        mReturnWaits = false;
        if (*begin != L'\n') {
            mShown += kShownReturn;
        }
    }
    mShown.append(begin, p - begin);
    while (p < end) {
        if (*p == L'\u2029') {
            mShown += kShownParagraph;
        } else if (p + 1 == end) {
            mReturnWaits = true;
        } else if (p[1] != L'\n') {
            mShown += kShownReturn;
        }
        const wchar_t* const next = odd(p + 1);
        mShown.append(p + 1, next - (p + 1));
        p = next;
    }
    return mShown;
}

void OutputLog::Append(const wxString& text) {
    AppendShown(Shown(text));
}

void OutputLog::Finish() {
    if (mReturnWaits) {
        mReturnWaits = false;
        AppendShown(wxString(kShownReturn));
    }
}

void OutputLog::AppendShown(const wxString& text) {
    if (text.empty()) {
        return;
    }
    // Lines are counted here and broken at the cap; a piece of a line that fits goes in whole.
    const wchar_t* p = text.wc_str();
    const wchar_t* const end = p + text.length();
    mPiece.clear();
    bool broken = false;
    while (p < end) {
        const wchar_t* newline = std::wmemchr(p, L'\n', end - p);
        const wchar_t* lineEnd = newline ? newline : end;
        // At least one character of the line follows each break: a break never meets the
        // line's own end, which would make one line break of the two.
        while (lineEnd - p > mLimits.maxLineLength - mColumn) {
            const long fits = std::max(0L, mLimits.maxLineLength - mColumn);
            if (!broken) {
                mPiece.assign(text.wc_str(), p - text.wc_str());
                broken = true;
            }
            mPiece.append(p, fits);
            mPiece.append(kWrap);
            ++mLines;
            mColumn = 0;
            p += fits;
        }
        if (broken) {
            mPiece.append(p, (newline ? newline + 1 : end) - p);
        }
        if (newline) {
            ++mLines;
            mColumn = 0;
            p = newline + 1;
        } else {
            mColumn += end - p;
            p = end;
        }
    }
    const wxString& piece = broken ? mPiece : text;
    mView->AppendText(piece);
    mChars += piece.length();
    if (mLines > mLimits.maxLines || mChars > mLimits.maxChars) {
        Trim();
    }
}

bool OutputLog::StartsLine(long line) const {
    if (line == (mNotice ? 1 : 0)) {
        return !mNoticePartial;
    }
    return mView->CountLineBreaks(line - 1, line, L'\n') == 1;
}

void OutputLog::Trim() {
    // Down to half the limits at once, the notice included. The toolkit lays the whole view
    // out again after a drop, so drops must be rare: the next is half the limits away.
    const long keepLines = mLimits.maxLines / 2;
    const long keepChars = mLimits.maxChars / 2;
    const long first = mNotice ? 1 : 0;  // the notice stays first
    const long lines = mLines - first;   // finished lines of the view after the notice
    const long noticeLength = long(Notice(*mDropped + lines, true).length()) + 1;
    long low = std::min(lines, std::max(0L, lines + 1 - keepLines));
    long high = lines;
    // The fewest lines of the view whose going leaves no more than keepChars characters.
    while (low < high) {
        const long mid = low + (high - low) / 2;
        if (mChars - mView->GetLineStart(first + mid) + noticeLength <= keepChars) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    if (low <= 0) {
        return;
    }
    // The cut falls inside a printed line: the line goes whole if the view could keep it on
    // its own; one longer than that keeps its end.
    long cut = first + low;
    bool partial = false;
    if (!StartsLine(cut)) {
        long start = cut - 1;
        while (start > first && !StartsLine(start)) {
            --start;
        }
        long next = cut + 1;
        while (next <= mLines && !StartsLine(next)) {
            ++next;
        }
        if (next <= mLines && next - start <= keepLines &&
            mView->GetLineStart(next) - mView->GetLineStart(start) + noticeLength <= keepChars) {
            cut = next;
        } else {
            partial = true;
        }
    }
    const long end = mView->GetLineStart(cut);
    // Each printed line whose start goes counts.
    *mDropped += (StartsLine(first) ? 1 : 0) + mView->CountLineBreaks(first, cut - 1, L'\n');
    const wxString notice = Notice(*mDropped, partial);
    mView->ReplaceLeadingLines(cut, notice);
    mNotice = true;
    mNoticePartial = partial;
    mLines += 1 - cut;
    mChars += long(notice.length()) + 1 - end;
}
