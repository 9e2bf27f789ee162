/*
 * The text is split at '\n' into lines, each noting where its first non-blank character is and
 * where it ends. One pass decides between taking marks off and putting them in: off only when
 * every non-blank line starts with ';'. A second pass copies the text through, dropping or adding
 * a mark at each non-blank line's indentation, and shifts the caret offset by the changes made
 * before it.
 */
#include "editor/CommentLines.h"

#include <algorithm>
#include <vector>

namespace {

// '\r' is not blank, so a line holding only "\r" counts as a line to comment.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

struct Line {
    size_t indent;  // where its first non-blank character is
    size_t end;     // before its '\n', or the end of the text
    bool blank() const { return indent == end; }
};

// Always returns at least one line: empty text gives {0, 0}, and text that ends in '\n' gives an
// empty last line.
std::vector<Line> SplitLines(std::wstring_view text) {
    std::vector<Line> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) {
            end = text.size();
        }
        size_t indent = start;
        while (indent < end && IsBlank(text[indent])) {
            ++indent;
        }
        lines.push_back({indent, end});
        if (end == text.size()) {
            return lines;
        }
        start = end + 1;
    }
}

// How many characters come off a comment's start at `at`: ";;" or ";", and one blank after.
size_t CommentMarkLength(std::wstring_view text, size_t at, size_t end) {
    // n starts at 1 for the ';' at `at`. Example: ";;  x" loses ";;" and one blank, so n is 3.
    size_t n = 1;
    if (at + n < end && text[at + n] == L';') {
        ++n;
    }
    if (at + n < end && text[at + n] == L' ') {
        ++n;
    }
    return n;
}

}  // namespace

std::wstring ToggleLineComments(std::wstring_view text, long* caret) {
    static constexpr std::wstring_view kMark = L";; ";
    const std::vector<Line> lines = SplitLines(text);
    bool allComments = true;
    bool anyLine = false;
    for (const Line& line : lines) {
        if (!line.blank()) {
            anyLine = true;
            allComments = allComments && text[line.indent] == L';';
        }
    }
    // Only blank lines: the text and the caret stay as they are.
    if (!anyLine) {
        return std::wstring(text);
    }

    std::wstring result;
    result.reserve(text.size() + kMark.size() * lines.size());
    size_t copied = 0;
    // The caret moves by what changed before it; inside a removed mark it goes to its start.
    const long oldCaret = caret ? *caret : 0;
    long newCaret = oldCaret;
    for (const Line& line : lines) {
        if (line.blank()) {
            continue;
        }
        result.append(text.substr(copied, line.indent - copied));
        const long at = long(line.indent);
        if (allComments) {
            const size_t n = CommentMarkLength(text, line.indent, line.end);
            // Example: ";; x" at offset 0 with the caret at 2 loses 3 characters, and the caret
            // goes to 0; a caret at 4 goes to 1.
            if (oldCaret > at) {
                newCaret -= std::min<long>(long(n), oldCaret - at);
            }
            copied = line.indent + n;
        } else {
            result.append(kMark);
            // >= so that a caret at the indentation ends up after the new mark.
            if (oldCaret >= at) {
                newCaret += long(kMark.size());
            }
            copied = line.indent;
        }
    }
    // The rest after the last changed line, trailing blank lines included.
    result.append(text.substr(copied));
    if (caret) {
        *caret = newCaret;
    }
    return result;
}
