/*
 * Converts stretches of manual HTML to plain UTF-8. HtmlToText strips tags in one pass and hands
 * what is left to DecodeReferences. DecodeReferences replaces numeric references and a fixed set
 * of named ones, each written out through AppendUtf8. AttributeOf scans one tag, up to its first
 * '>', for an attribute whose name stands alone, and returns its quoted or bare value decoded the
 * same way. Nothing is kept between calls.
 */
#include "help/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

void AppendUtf8(std::string& out, uint32_t code) {
    // Zero, values past the Unicode range and surrogate halves become U+FFFD, so the output stays
    // valid UTF-8 whatever number a reference held.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    // The byte count follows the value: 0x2014, being below 0x10000, takes three bytes, 0xE2 0x80
    // 0x94.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The named references the manual uses, and the common ones.
uint32_t Named(std::string_view name) {
    static const struct {
        const char* name;
        uint32_t code;
    } kNames[] = {{"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
                  {"apos", '\''},     {"nbsp", 0xA0},    {"ndash", 0x2013}, {"mdash", 0x2014},
                  {"lsquo", 0x2018},  {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
                  {"hellip", 0x2026}, {"copy", 0xA9},    {"times", 0xD7}};
    // A name not in the table gives 0, which DecodeReferences takes as "no reference".
    for (const auto& n : kNames) {
        if (name == n.name) {
            return n.code;
        }
    }
    return 0;
}

}  // namespace

std::string DecodeReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semi = text.find(';', i);
        // A ';' more than ten characters past the '&' is not taken as the end of a reference, so a
        // lone '&' in prose is copied as is instead of swallowing the text up to some later ';'.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        uint32_t code = 0;
        // A lone "#" is not numeric and fails in Named. "#x3e" reads the hex digits "3e" and gives
        // 62, '>'; "#62" gives the same in decimal.
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            bool ok = !digits.empty();
            for (const char c : digits) {
                const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
                // Checking the range before each multiplication stops the value at most one digit
                // past 0x10FFFF, so the uint32_t cannot overflow. A value that ends just past the
                // range still reaches AppendUtf8, which turns it into U+FFFD.
                if (d < 0 || code > 0x10FFFF) {
                    ok = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + uint32_t(d);
            }
            code = ok ? code : 0;
        } else {
            code = Named(name);
        }
        // On failure only the '&' is copied and the scan moves on one character, so the would-be
        // name is copied as ordinary text. "&#0;" therefore stays as written.
        if (code == 0) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, code);
        i = semi + 1;
    }
    return out;
}

std::string HtmlToText(std::string_view html) {
    std::string text;
    text.reserve(html.size());
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            // A '<' with no '>' after it ends the scan, so the rest of the input is dropped.
            const size_t close = html.find('>', i);
            if (close == std::string_view::npos) {
                break;
            }
            i = close + 1;
        } else {
            const size_t next = std::min(html.find('<', i), html.size());
            text.append(html.substr(i, next - i));
            i = next;
        }
    }
    // Decoding comes after the tags are gone, so an encoded "&lt;" in the text yields '<' without
    // being taken for a tag.
    return DecodeReferences(text);
}

std::string AttributeOf(std::string_view tag, std::string_view name) {
    const size_t end = std::min(tag.find('>'), tag.size());
    // Only matches before the tag's first '>' count; when find runs out it returns npos, which is
    // past `end` and ends the loop.
    for (size_t at = tag.find(name); at < end; at = tag.find(name, at + 1)) {
        // The name standing alone ("name", not "classname"), then optional spaces and '='.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) {
            continue;
        }
        size_t i = at + name.size();
        while (i < end && std::isspace(static_cast<unsigned char>(tag[i]))) {
            ++i;
        }
        if (i >= end || tag[i] != '=') {
            continue;
        }
        ++i;
        while (i < end && std::isspace(static_cast<unsigned char>(tag[i]))) {
            ++i;
        }
        if (i < end && (tag[i] == '"' || tag[i] == '\'')) {
            const size_t close = tag.find(tag[i], i + 1);
            // A closing quote that lies past the first '>' gives an empty value.
            if (close == std::string_view::npos || close > end) {
                return {};
            }
            return DecodeReferences(tag.substr(i + 1, close - i - 1));
        }
        // An unquoted value runs to whitespace or the '>': "<a name=x>" gives "x".
        size_t valueEnd = i;
        while (valueEnd < end && !std::isspace(static_cast<unsigned char>(tag[valueEnd]))) {
            ++valueEnd;
        }
        return DecodeReferences(tag.substr(i, valueEnd - i));
    }
    return {};
}
