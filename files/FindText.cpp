/*
 * Searches a text three ways: for one match from a position in either direction, for every match
 * left to right, or whether a given stretch is a match. Each search first turns the text and the
 * needle into wide strings, upper-cased when case does not count. It then uses plain find and
 * rfind and tests whole-word candidates by the characters beside them.
 */
#include "files/FindText.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <locale>

namespace {

const std::ctype<wchar_t>& CaseRules() {
    // Built once, on first use: naming a locale the system lacks throws runtime_error, and the
    // classic locale is used then.
    static const std::locale rules = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(rules);
}

std::wstring UpperCase(const wxString& text) {
    std::wstring result = text.ToStdWstring();
    // Upper-casing is one character for one, so positions in the result are positions in the text.
    CaseRules().toupper(&result[0], &result[0] + result.size());
    return result;
}

// A character that can be part of a symbol: anything but blanks and what ends a token in Lisp.
bool IsSymbolChar(wchar_t c) {
    return !std::iswspace(static_cast<wint_t>(c)) && std::wcschr(L"()'`,\";|", c) == nullptr;
}

// A match of `needle` at `pos` of `haystack` is a whole word when no symbol character joins it
// on either side.
bool IsWholeWord(const std::wstring& haystack, size_t pos, const std::wstring& needle) {
    if (needle.empty()) {
        return true;
    }
    const size_t end = pos + needle.size();
    // Only an edge of the needle that is itself a symbol character needs a break beside it: "(foo"
    // is a whole word in "bar(foo" because '(' is not a symbol character.
    if (pos > 0 && IsSymbolChar(needle.front()) && IsSymbolChar(haystack[pos - 1])) {
        return false;
    }
    return !(end < haystack.size() && IsSymbolChar(needle.back()) && IsSymbolChar(haystack[end]));
}

struct Prepared {
    std::wstring haystack;
    std::wstring needle;
};

Prepared Prepare(const wxString& text, const FindRequest& request) {
    return {request.matchCase ? text.ToStdWstring() : UpperCase(text),
            request.matchCase ? request.what.ToStdWstring() : UpperCase(request.what)};
}

}  // namespace

long FindInText(const wxString& text, const FindRequest& request) {
    const Prepared prepared = Prepare(text, request);
    const std::wstring& haystack = prepared.haystack;
    const std::wstring& needle = prepared.needle;
    const long last = static_cast<long>(haystack.size());
    // A start outside the text is clamped to its ends.
    const long start = std::clamp(request.start, 0L, last);

    // The next candidate from `from` on in the search's direction, whole words only if asked.
    const auto next = [&](size_t from) {
        for (;;) {
            const size_t pos =
                request.down ? haystack.find(needle, from) : haystack.rfind(needle, from);
            if (pos == std::wstring::npos || !request.wholeWord ||
                IsWholeWord(haystack, pos, needle)) {
                return pos;
            }
            if (request.down ? pos + 1 > haystack.size() : pos == 0) {
                return std::wstring::npos;
            }
            // A rejected candidate moves the search only one character on, so a candidate
            // overlapping it is still tried.
            from = request.down ? pos + 1 : pos - 1;
        }
    };
    size_t pos = next(static_cast<size_t>(start));
    // A match starting right at `start` is the one already there, so the search runs again one
    // step further: in "abab" with "ab" from 0 downwards, 0 is skipped and 2 is returned.
    if (request.findNext && pos == static_cast<size_t>(start)) {
        if (request.down && start < last) {
            pos = next(static_cast<size_t>(start) + 1);
        } else if (!request.down && start != 0) {
            pos = next(static_cast<size_t>(start) - 1);
        }
    }
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}

std::vector<long> FindAllInText(const wxString& text, const FindRequest& request) {
    std::vector<long> found;
    // An empty needle is found at every position, and the loop below, which steps by its length,
    // would not advance.
    if (request.what.empty()) {
        return found;
    }
    const Prepared prepared = Prepare(text, request);
    const std::wstring& haystack = prepared.haystack;
    const std::wstring& needle = prepared.needle;
    for (size_t pos = haystack.find(needle); pos != std::wstring::npos;) {
        if (!request.wholeWord || IsWholeWord(haystack, pos, needle)) {
            found.push_back(static_cast<long>(pos));
            // After a match the search resumes at its end, so matches never overlap: "aaaa" with
            // "aa" gives 0 and 2.
            pos = haystack.find(needle, pos + needle.size());
        } else {
            pos = haystack.find(needle, pos + 1);
        }
    }
    return found;
}

bool IsMatchAt(const wxString& text, long pos, long length, const FindRequest& request) {
    if (request.what.empty() || pos < 0 || length != static_cast<long>(request.what.length()) ||
        pos + length > static_cast<long>(text.length())) {
        return false;
    }
    // Only the match and a character on either side are looked at.
    const long from = std::max(0L, pos - 1);
    const long to = std::min(static_cast<long>(text.length()), pos + length + 1);
    // Only the match and one character on each side are prepared, which is all IsWholeWord reads;
    // `at` is the match's place in that slice, 1 unless pos is 0.
    const Prepared prepared = Prepare(text.Mid(from, to - from), request);
    const size_t at = static_cast<size_t>(pos - from);
    return prepared.haystack.compare(at, prepared.needle.size(), prepared.needle) == 0 &&
           (!request.wholeWord || IsWholeWord(prepared.haystack, at, prepared.needle));
}
