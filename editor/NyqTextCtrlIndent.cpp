// NyqTextCtrl's indentation: Enter and Tab with auto indent, Reindent and Reindent All. What the
// lines' indentation is comes from LispIndent.h; here it goes into the text as one undo step.
#include <algorithm>
#include <string>

#include "editor/LispIndent.h"
#include "editor/NativeBuffer.h"
#include "editor/NyqTextCtrl.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// More changed lines than this go in as one replacement of the stretch they span: thousands of
// small edits cost the text view (and the text events) far more than the one.
constexpr size_t kMaxLineEdits = 100;

}  // namespace

bool NyqTextCtrl::InsertIndentedLineBreak() {
    if (!mNative || !mNative->Attached()) {
        return false;
    }
    const ParenIndex* index = CurrentParenIndex();
    if (!index) {
        return false;
    }
    EditHistory::Selection sel = mNative->GetSelection();
    const long from = std::min(sel.caret, sel.anchor);
    const long to = std::max(sel.caret, sel.anchor);
    long indent = IndentForNewLine(mText, *index, size_t(from));
    if (from == to && indent < 0) {
        return false;  // inside a string or a block comment: the toolkit's bare line end
    }
    mStandaloneStep = true;
    mNative->BeginUserAction();
    if (from != to) {
        mNative->Delete(from, to - from);
        index = CurrentParenIndex();
        indent = IndentForNewLine(mText, *index, size_t(from));
    }
    long lo = from, hi = from;
    bool spaces = true;
    if (indent >= 0) {
        // The blanks on both sides of the caret go: the line left ends without them, and the
        // new line's own blanks give way to its indentation.
        while (lo > 0 && IsBlank(mText.At(size_t(lo - 1)))) {
            --lo;
        }
        while (size_t(hi) < mText.Length() && IsBlank(mText.At(size_t(hi)))) {
            ++hi;
        }
        for (long p = lo; p < hi; ++p) {
            spaces = spaces && mText.At(size_t(p)) == ' ';
        }
    }
    const long want = std::max(0L, indent);
    if (spaces && hi - lo <= want) {
        // One insertion (as a bare Enter is): the line end goes before the blanks, which
        // become part of the new line's indentation.
        mNative->Insert(lo, L"\n" + std::wstring(size_t(want - (hi - lo)), L' '));
    } else {
        mNative->Delete(lo, hi - lo);
        mNative->Insert(lo, L"\n" + std::wstring(size_t(want), L' '));
    }
    const long caret = lo + 1 + want;
    if (mNative->GetSelection() == EditHistory::Selection{caret, caret}) {
        mNative->ShowCaret();  // the insertion took the caret along, as the toolkit's Enter does
    } else {
        mNative->Select({caret, caret});
    }
    mNative->EndUserAction();
    return true;
}

bool NyqTextCtrl::ReindentSelection() {
    const ParenIndex* index = CurrentParenIndex();
    if (!index || !mNative || !IsEditable()) {
        return false;
    }
    const EditHistory::Selection sel = mNative->GetSelection();
    size_t from = size_t(std::min(sel.caret, sel.anchor));
    size_t to = size_t(std::max(sel.caret, sel.anchor));
    // A selection that ends at the start of a line does not take that line in.
    if (to > from && (mText.At(to - 1) == '\n' || mText.At(to - 1) == '\r')) {
        --to;
    }
    bool oneLine = true;
    for (size_t p = from; p < to && oneLine; ++p) {
        oneLine = mText.At(p) != '\n' && mText.At(p) != '\r';
    }
    std::vector<IndentChange> changes;
    if (oneLine) {
        // As Emacs's Tab on a line: worked out afresh, an empty line included.
        size_t start = from;
        while (start > 0 && mText.At(start - 1) != '\n' && mText.At(start - 1) != '\r') {
            --start;
        }
        const long indent = IndentForLine(mText, *index, start);
        size_t end = start;
        bool spaces = true;
        while (end < mText.Length() && IsBlank(mText.At(end))) {
            spaces = spaces && mText.At(end) == ' ';
            ++end;
        }
        if (indent >= 0 && !(spaces && end - start == size_t(indent))) {
            changes.push_back({start, end - start, indent});
        } else if (indent >= 0 && sel.caret == sel.anchor && size_t(sel.caret) < end) {
            // Nothing to change; a caret inside the indentation still goes to its end.
            mNative->Select({long(end), long(end)});
        }
    } else {
        changes = ReindentLines(mText, *index, from, to);
    }
    if (changes.empty()) {
        return false;
    }
    ApplyIndentChanges(changes);
    return true;
}

bool NyqTextCtrl::ReindentAll() {
    const ParenIndex* index = CurrentParenIndex();
    if (!index || !mNative || !IsEditable()) {
        return false;
    }
    const std::vector<IndentChange> changes = ReindentLines(mText, *index, 0, mText.Length());
    if (changes.empty()) {
        return false;
    }
    ApplyIndentChanges(changes);
    return true;
}

void NyqTextCtrl::ApplyIndentChanges(const std::vector<IndentChange>& changes) {
    const EditHistory::Selection sel = mNative->GetSelection();
    // Where a position goes: inside a changed line's blanks, to the end of its indentation;
    // elsewhere it keeps its place in the text.
    auto moved = [&changes](long pos) {
        long shift = 0;
        for (const IndentChange& c : changes) {
            const long start = long(c.lineStart);
            if (pos < start) {
                break;
            }
            if (pos < start + long(c.blanks)) {
                return start + shift + c.column;
            }
            shift += c.column - long(c.blanks);
        }
        return pos + shift;
    };
    const EditHistory::Selection after{moved(sel.caret), moved(sel.anchor)};
    mStandaloneStep = true;
    mNative->BeginUserAction();
    if (changes.size() <= kMaxLineEdits) {
        // Line by line from the last, so that the positions before stay put; only the blanks
        // that differ are touched.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            const long start = long(it->lineStart);
            const long blanks = long(it->blanks);
            bool spaces = true;
            for (long p = start; p < start + blanks; ++p) {
                spaces = spaces && mText.At(size_t(p)) == ' ';
            }
            if (spaces && it->column > blanks) {
                mNative->Insert(start, std::wstring(size_t(it->column - blanks), L' '));
            } else if (spaces) {
                mNative->Delete(start, blanks - it->column);
            } else {
                mNative->Delete(start, blanks);
                if (it->column > 0) {
                    mNative->Insert(start, std::wstring(size_t(it->column), L' '));
                }
            }
        }
    } else {
        // One replacement of the stretch from the first changed line to the last one's
        // blanks, its other characters as the buffer holds them.
        const long from = long(changes.front().lineStart);
        const long to = long(changes.back().lineStart + changes.back().blanks);
        const wxString old = GetRange(from, to);
        std::wstring fresh;
        fresh.reserve(old.length() + changes.size() * 4);
        long at = from;
        for (const IndentChange& c : changes) {
            const long start = long(c.lineStart);
            fresh.append(old.wc_str() + (at - from), size_t(start - at));
            fresh.append(size_t(c.column), L' ');
            at = start + long(c.blanks);
        }
        mNative->Delete(from, to - from);
        mNative->Insert(from, fresh);
    }
    mNative->Select(after);
    mNative->EndUserAction();
}
