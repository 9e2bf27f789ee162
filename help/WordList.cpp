/*
 * Parses the word list line by line: a manual link line attaches to the word accepted just before
 * it, and any other line becomes an entry named by its lower-cased first token. `last` holds that
 * word's index and is reset after a link, a rejected name or a duplicate, so a link never lands on
 * an earlier word.
 */
#include "help/WordList.h"

#include <cctype>
#include <cstdint>
#include <unordered_set>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// A line that is a link into the manual ("part8.html#index386").
bool IsLinkLine(std::string_view line) {
    const size_t hash = line.find('#');
    const std::string_view page = line.substr(0, hash);
    // For "part8.html#index386" the page is "part8.html" (10 chars, ending in ".html"), so the
    // line is a link; a page of five chars or fewer never is.
    return page.size() > 5 &&
           (page.substr(page.size() - 5) == ".html" || page.substr(page.size() - 4) == ".htm");
}

}  // namespace

std::vector<WordListEntry> ReadWordList(std::string_view text) {
    std::vector<WordListEntry> words;
    std::unordered_set<std::string> seen;
    // The word whose link line may come next.
    size_t last = SIZE_MAX;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        if (IsLinkLine(line)) {
            // Only the first link after a word is kept, because a second link line finds `last`
            // already reset.
            if (last < words.size() && words[last].link.Empty()) {
                words[last].link = ParseManualLink(line);
            }
            last = SIZE_MAX;
            continue;
        }
        WordListEntry word;
        const size_t space = line.find(' ');
        std::string_view name = line.substr(0, space);
        // A template without parameters ends at the name: "seq-create)".
        const bool call = space != std::string_view::npos || (!name.empty() && name.back() == ')');
        if (!name.empty() && name.back() == ')') {
            name.remove_suffix(1);
        }
        if (name.empty() || name.size() > 200) {
            last = SIZE_MAX;
            continue;
        }
        word.name = std::string(name);
        for (char& c : word.name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        if (call) {
            word.signature = "(" + std::string(line);
            if (word.signature.back() != ')') {
                word.signature += ')';
            }
        }
        // A repeated name keeps the first entry, and resetting `last` keeps the repeat's link line
        // from reaching the word before it.
        if (!seen.insert(word.name).second) {
            last = SIZE_MAX;
            continue;
        }
        words.push_back(std::move(word));
        last = words.size() - 1;
    }
    return words;
}
