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
    if (*mDropped > 0 && mView->GetLineText(0) != Notice(*mDropped)) {
        *mDropped = 0;
    }
}

wxString OutputLog::Notice(long count) {
    return wxString::Format(
        _("[%s earlier lines dropped]"),
        wxNumberFormatter::ToString(count, wxNumberFormatter::Style_WithThousandsSep));
}

void OutputLog::Append(const wxString& text) {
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
        while (lineEnd - p > mLimits.maxLineLength - mColumn) {
            const long fits = std::max(0L, mLimits.maxLineLength - mColumn);
            if (!broken) {
                mPiece.assign(text.wc_str(), p - text.wc_str());
                broken = true;
            }
            mPiece.append(p, fits);
            mPiece.append(L'\n');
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

void OutputLog::Trim() {
    // Down to half the limits at once, the notice included. The toolkit lays the whole view
    // out again after a drop, so drops must be rare: the next is half the limits away.
    const long keepLines = mLimits.maxLines / 2;
    const long keepChars = mLimits.maxChars / 2;
    const long first = *mDropped > 0 ? 1 : 0;  // the notice stays first
    const long lines = mLines - first;         // finished lines after the notice
    const long noticeLength = long(Notice(*mDropped + lines).length()) + 1;
    long low = std::min(lines, std::max(0L, lines + 1 - keepLines));
    long high = lines;
    // The fewest lines whose going leaves no more than keepChars characters.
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
    const long end = mView->GetLineStart(first + low);
    *mDropped += low;
    const wxString notice = Notice(*mDropped);
    mView->ReplaceLeadingLines(first + low, notice);
    mLines += 1 - first - low;
    mChars += long(notice.length()) + 1 - end;
}
