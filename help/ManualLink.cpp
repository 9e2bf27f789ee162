/*
 * Checks the parts of manual links before they are used. Page names may hold only letters, digits,
 * '-', '_' and '.', may not start with '.' or contain "..", and may be at most 200 characters
 * long. Anchors allow the same characters plus ':', '!' and '~'. ParseManualLink splits an href at
 * '#' and returns an empty link if either part fails.
 */
#include "help/ManualLink.h"

#include <cctype>

namespace {

bool IsPlain(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

}  // namespace

bool IsPlainPageName(std::string_view page) {
    if (page.empty() || page.size() > 200 || page[0] == '.' ||
        page.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : page) {
        if (!IsPlain(c)) {
            return false;
        }
    }
    return true;
}

// An empty anchor passes and stands for the top of the page.
bool IsPlainAnchor(std::string_view anchor) {
    if (anchor.size() > 200) {
        return false;
    }
    for (const char c : anchor) {
        if (!IsPlain(c) && c != ':' && c != '!' && c != '~') {
            return false;
        }
    }
    return true;
}

ManualLink ParseManualLink(std::string_view href, std::string_view currentPage) {
    const size_t hash = href.find('#');
    std::string_view page = href.substr(0, hash);
    const std::string_view anchor =
        hash == std::string_view::npos ? std::string_view() : href.substr(hash + 1);
    // With the default empty `currentPage`, "#osc" leaves the page empty, which IsPlainPageName
    // rejects, so the result is an empty link.
    if (page.empty()) {
        page = currentPage;
    }
    if (!IsPlainPageName(page) || !IsPlainAnchor(anchor)) {
        return {};
    }
    return {std::string(page), std::string(anchor)};
}
