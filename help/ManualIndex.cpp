/*
 * Reads the manual's index page line by line into IndexTerms. Each "<a" tag on a line is examined
 * in order. A "name" that starts with "index-" becomes the current group and carries over to the
 * following lines. Each href that ParseManualLink accepts becomes one of the line's links. A line
 * yields a term only once some group has been seen and at least one of its links survives.
 */
#include "help/ManualIndex.h"

#include <cctype>

#include "help/HtmlText.h"

namespace {

std::string Trim(std::string s) {
    size_t from = 0, to = s.size();
    while (from < to && std::isspace(static_cast<unsigned char>(s[from]))) {
        ++from;
    }
    while (to > from && std::isspace(static_cast<unsigned char>(s[to - 1]))) {
        --to;
    }
    return s.substr(from, to - from);
}

// Whether the tag at `at` is an "<a" tag.
bool IsAnchorTag(std::string_view html, size_t at) {
    // A whitespace character must follow "<a", so "<abbr" and a bare "<a>" do not count; `at + 2 <
    // size` keeps that read in range.
    return at + 2 < html.size() && html[at] == '<' &&
           (html[at + 1] == 'a' || html[at + 1] == 'A') &&
           std::isspace(static_cast<unsigned char>(html[at + 2]));
}

}  // namespace

std::vector<IndexTerm> ReadManualIndex(std::string_view html) {
    std::vector<IndexTerm> terms;
    std::string group;
    size_t lineStart = 0;
    while (lineStart < html.size()) {
        size_t lineEnd = html.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = html.size();
        }
        const std::string_view line = html.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        IndexTerm term;
        std::string firstLinkText;
        size_t firstTag = std::string_view::npos;
        for (size_t at = line.find('<'); at != std::string_view::npos;
             at = line.find('<', at + 1)) {
            if (!IsAnchorTag(line, at)) {
                continue;
            }
            if (firstTag == std::string_view::npos) {
                firstTag = at;
            }
            const std::string name = AttributeOf(line.substr(at), "name");
            // The comparison matches only names that start with "index-"; a shorter name compares
            // unequal.
            if (name.compare(0, 6, "index-") == 0 && IsPlainAnchor(name)) {
                group = name;
            }
            const std::string href = AttributeOf(line.substr(at), "href");
            // Links starting with '#' point within the index page itself, and none of them is kept
            // as a place of a term.
            if (href.empty() || href[0] == '#') {
                continue;
            }
            const ManualLink link = ParseManualLink(href);
            if (!link.Empty()) {
                if (term.links.empty()) {
                    // The text between the first kept link's '>' and the next "</" is kept in case
                    // nothing precedes the first tag: "<a href=part8.html#osc>osc</a>" gives
                    // "osc".
                    const size_t textFrom = line.find('>', at);
                    const size_t textTo = line.find("</", textFrom);
                    if (textFrom != std::string_view::npos && textTo != std::string_view::npos) {
                        firstLinkText =
                            HtmlToText(line.substr(textFrom + 1, textTo - textFrom - 1));
                    }
                }
                term.links.push_back(link);
            }
        }
        // Lines before the first "index-" anchor, and lines with no usable link, give no term.
        if (term.links.empty() || group.empty()) {
            continue;
        }
        // The text before the first link names the term; else the link's own text does.
        term.term = Trim(HtmlToText(line.substr(0, firstTag)));
        if (term.term.empty()) {
            term.term = Trim(firstLinkText);
        }
        // A term whose text is still empty after both tries is dropped.
        if (!term.term.empty()) {
            term.group = group;
            terms.push_back(std::move(term));
        }
    }
    return terms;
}
