/*
 * Pulls the Lisp signatures out of one manual page by walking its "[LISP]" markers in order. For
 * each marker, AfterLast finds where the signature line starts, bounded by the previous marker,
 * and HtmlToText gives its text. The first balanced parenthesised stretch of that text is folded
 * to single spaces, and its first word, lower-cased, becomes the name. A second AfterLast finds
 * where the whole entry starts, and CodeAnchors collects the named anchors inside <code> between
 * there and the marker.
 */
#include "help/ManualPages.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "help/HtmlText.h"
#include "help/ManualLink.h"

namespace {

constexpr std::string_view kMarker = "[LISP]";

// Just after the last of `marks` (each starting with '<' or '[') that lies in [from, to);
// `from` if none. One pass back from `to`.
size_t AfterLast(std::string_view html, size_t from, size_t to,
                 std::initializer_list<std::string_view> marks) {
    // The scan runs backwards from to-1 down to `from`, so the last mark wins. Only '<' and '['
    // positions are compared, and a mark must end at or before `to`.
    for (size_t i = to; i-- > from;) {
        if (html[i] != '<' && html[i] != '[') {
            continue;
        }
        for (const std::string_view mark : marks) {
            if (i + mark.size() <= to && html.compare(i, mark.size(), mark) == 0) {
                return i + mark.size();
            }
        }
    }
    return from;
}

// The anchors ("<a name=...>") inside <code> elements of `html`.
std::vector<std::string> CodeAnchors(std::string_view html) {
    std::vector<std::string> anchors;
    bool inCode = false;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        // Seven characters are enough to tell "<code" (with or without attributes) from "</code>".
        const std::string_view tag = html.substr(at, 7);
        if (tag.compare(0, 5, "<code") == 0) {
            inCode = true;
        } else if (tag.compare(0, 7, "</code>") == 0) {
            inCode = false;
        } else if (inCode && at + 2 < html.size() && html[at + 1] == 'a' &&
                   std::isspace(static_cast<unsigned char>(html[at + 2]))) {
            const std::string name = AttributeOf(html.substr(at), "name");
            if (!name.empty() && IsPlainAnchor(name)) {
                anchors.push_back(name);
            }
        }
    }
    return anchors;
}

}  // namespace

std::vector<ManualSignature> ReadLispSignatures(std::string_view html) {
    std::vector<ManualSignature> found;
    size_t previous = 0;  // just after the last marker
    // `previous` bounds both backward searches, so no signature or entry reaches back past the
    // marker before it.
    for (size_t at = html.find(kMarker); at != std::string_view::npos;
         previous = at + kMarker.size(), at = html.find(kMarker, previous)) {
        // The signature: the text since the line before it (the SAL line, a line break).
        const size_t from =
            AfterLast(html, previous, at, {"[SAL]", "<br>", "<dt>", "<dd>", "</div>", "<p>"});
        const std::string text = HtmlToText(html.substr(from, at - from));
        // Prose mentions of "[LISP]" with no '(' in the stretch before them are skipped here.
        const size_t open = text.find('(');
        if (open == std::string::npos) {
            continue;
        }
        int depth = 0;
        size_t close = std::string::npos;
        // `depth` counts open parentheses; `close` is the ')' that brings it back to zero. "(f a
        // (g b))" closes at the last ')'. A stretch that never balances is skipped just below.
        for (size_t i = open; i < text.size() && close == std::string::npos; ++i) {
            if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')' && --depth == 0) {
                close = i;
            }
        }
        if (close == std::string::npos) {
            continue;
        }
        ManualSignature sig;
        // Whitespace runs become one space. A space just after '(' is kept, which is why the name
        // search below skips spaces.
        for (size_t i = open; i <= close; ++i) {
            const char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!sig.text.empty() && sig.text.back() != ' ') {
                    sig.text += ' ';
                }
            } else {
                sig.text += c;
            }
        }
        size_t nameFrom = 1;
        while (nameFrom < sig.text.size() && sig.text[nameFrom] == ' ') {
            ++nameFrom;
        }
        size_t nameTo = nameFrom;
        // The name ends at a space or a parenthesis: "(osc pitch)" gives "osc". Text such as "((
        // x" gives an empty name and is skipped.
        while (nameTo < sig.text.size() && sig.text[nameTo] != ' ' && sig.text[nameTo] != ')' &&
               sig.text[nameTo] != '(') {
            ++nameTo;
        }
        if (nameTo == nameFrom) {
            continue;
        }
        sig.name = sig.text.substr(nameFrom, nameTo - nameFrom);
        for (char& c : sig.name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        // The entry: from where it starts (its <dt>, the end of the one before) to the marker.
        const size_t entry = AfterLast(
            html, previous, at, {"<dt>", "</dd>", "</div>", "<p>", "</h2>", "</h3>", "</h4>"});
        sig.anchors = CodeAnchors(html.substr(entry, at - entry));
        found.push_back(std::move(sig));
    }
    return found;
}
