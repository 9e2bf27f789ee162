#include "files/FindText.h"

#include <algorithm>
#include <locale>

namespace {

const std::ctype<wchar_t>& CaseRules() {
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
    CaseRules().toupper(&result[0], &result[0] + result.size());
    return result;
}

}  // namespace

long FindInText(const wxString& text, const FindRequest& request) {
    const std::wstring haystack = request.matchCase ? text.ToStdWstring() : UpperCase(text);
    const std::wstring needle =
        request.matchCase ? request.what.ToStdWstring() : UpperCase(request.what);
    const long last = static_cast<long>(haystack.size());
    const long start = std::clamp(request.start, 0L, last);

    size_t pos;
    if (request.down) {
        pos = haystack.find(needle, static_cast<size_t>(start));
        if (request.findNext && pos == static_cast<size_t>(start) && start < last) {
            pos = haystack.find(needle, static_cast<size_t>(start) + 1);
        }
    } else {
        pos = haystack.rfind(needle, static_cast<size_t>(start));
        if (request.findNext && pos == static_cast<size_t>(start) && start != 0) {
            pos = haystack.rfind(needle, static_cast<size_t>(start) - 1);
        }
    }
    return pos == std::wstring::npos ? -1 : static_cast<long>(pos);
}
