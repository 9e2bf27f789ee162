/*
 * Parses a call template into a Signature in one left-to-right pass. The text is folded to single
 * spaces and cut at the paren that closes the first one, and the name is read. After that,
 * brackets, lambda-list words, keywords, nested groups and "..." marks each either record a
 * parameter with its span in Text() or change the mode in which the following words are read.
 * ParamFor maps an argument's place at the caret onto these parameters, using keyword pairs and
 * the repeating stretch that Parse recorded.
 */
#include "help/Signature.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Whitespace runs become one space; none at the ends.
std::string Fold(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (IsSpace(c)) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The ')' that closes the '(' at `open`; npos if none.
size_t MatchingClose(const std::string& text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

bool StartsWith(const std::string& text, size_t at, const char* with) {
    // `at` may equal the text's size, which gives false; compare stops at the end, so a match cut
    // short there is false too.
    return text.compare(at, std::char_traits<char>::length(with), with) == 0;
}

// A parameter's name without the digits that number it ("t1" -> "t"), to find what repeats.
std::string Base(const std::string& name) {
    size_t end = name.size();
    // end > 1 keeps at least one character: the all-digit name "12" gives "1", not an empty base.
    while (end > 1 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) {
        --end;
    }
    return name.substr(0, end);
}

// The first symbol in a parenthesized group: "(c 1)" -> "c", "((:k v) 2)" -> ":k".
std::string FirstSymbol(const std::string& group) {
    size_t i = 0;
    while (i < group.size() && (group[i] == '(' || IsSpace(group[i]))) {
        ++i;
    }
    size_t end = i;
    while (end < group.size() && !IsSpace(group[end]) && group[end] != '(' && group[end] != ')') {
        ++end;
    }
    return group.substr(i, end - i);
}

}  // namespace

Signature Signature::Parse(const std::string& raw) {
    Signature s;
    const std::string text = Fold(raw);
    // Text that does not start with '(' after folding, such as a bare variable name, gives the
    // empty signature.
    if (text.empty() || text[0] != '(') {
        return s;
    }
    const size_t close = MatchingClose(text, 0);
    if (close == std::string::npos) {
        return s;
    }
    // Anything after the closing paren is dropped; every span below is an offset into this trimmed
    // text.
    s.mText = text.substr(0, close + 1);
    const std::string& t = s.mText;
    size_t i = 1;
    while (i < close && t[i] == ' ') {
        ++i;
    }
    size_t nameEnd = i;
    while (nameEnd < close && t[nameEnd] != ' ' && t[nameEnd] != '(' && t[nameEnd] != '[') {
        ++nameEnd;
    }
    // With no name, as in "()" or "( (x))", a fresh empty Signature is returned, and the text
    // already set is discarded with it.
    if (nameEnd == i) {
        return Signature();
    }
    s.mName = t.substr(i, nameEnd - i);
    i = nameEnd;

    // The mode holds until the next lambda-list word, so in "&optional a b" both a and b are
    // optional.
    enum class Mode { Plain, Optional, Rest, Key, Aux } mode = Mode::Plain;
    // Each '[' pushes the number of positional parameters so far. Its ']' pops that number, and a
    // "..." right after the ']' makes the stretch from it onward repeat. While any bracket is
    // open, a positional parameter counts as optional.
    std::vector<size_t> groups;  // positional counts where the open brackets began
    bool repeatSet = false;
    bool lastWasKeyword = false;
    // Only the first repeat found counts; later "..." marks leave it as it is. The stretch is a
    // half-open range of positional indexes.
    auto setRepeat = [&](size_t from, size_t to) {
        if (!repeatSet && from < to) {
            s.mRepeatFrom = from;
            s.mRepeatTo = to;
            repeatSet = true;
        }
    };
    auto positional = [&](size_t begin, size_t end, std::string name, bool rest) {
        Param p;
        p.begin = begin;
        p.end = end;
        p.name = std::move(name);
        // Rest wins over Optional, which wins over Required. A Rest parameter also becomes a
        // one-parameter repeating stretch, if no repeat is set yet.
        p.kind = (rest || mode == Mode::Rest)                  ? Param::Kind::Rest
                 : (!groups.empty() || mode == Mode::Optional) ? Param::Kind::Optional
                                                               : Param::Kind::Required;
        s.mParams.push_back(p);
        s.mPositional.push_back(int(s.mParams.size() - 1));
        if (p.kind == Param::Kind::Rest) {
            setRepeat(s.mPositional.size() - 1, s.mPositional.size());
        }
        lastWasKeyword = false;
    };
    auto keyword = [&](size_t begin, size_t end, const std::string& key) {
        Param p;
        p.kind = Param::Kind::Keyword;
        p.begin = begin;
        p.end = end;
        p.keyword = Lower(key);
        p.name = ":" + key;
        s.mParams.push_back(p);
        // lastWasKeyword keeps a "..." that follows a keyword from setting a positional repeat.
        lastWasKeyword = true;
    };
    auto wordEnd = [&](size_t from) {
        size_t end = from;
        while (end < close && t[end] != ' ' && t[end] != '[' && t[end] != ']' && t[end] != '(' &&
               t[end] != ')') {
            ++end;
        }
        return end;
    };

    while (i < close) {
        const char c = t[i];
        if (c == ' ') {
            ++i;
        } else if (c == '[') {
            groups.push_back(s.mPositional.size());
            ++i;
        } else if (c == ']') {
            // A ']' with no '[' before it counts from the first positional parameter.
            const size_t from = groups.empty() ? 0 : groups.back();
            if (!groups.empty()) {
                groups.pop_back();
            }
            ++i;
            if (StartsWith(t, i, "...")) {
                setRepeat(from, s.mPositional.size());
                i += 3;
            }
        } else if (c == '(') {
            // When the group is not closed before the template's end, MatchingClose gives npos,
            // which the min turns into close, so end never passes close.
            const size_t end = std::min(MatchingClose(t, i), close - 1) + 1;
            std::string group = t.substr(i, end - i);
            bool rest = false;
            size_t spanEnd = end;
            // A group followed by "...", as in "(binding)...", is a Rest parameter, and its span
            // can take in the dots.
            if (StartsWith(t, end, "...")) {
                rest = true;
                spanEnd = end + 3;
            }
            // After &key, "(:k d)" or "((:k v) d)" gives keyword k. After &optional or &rest, the
            // group's first symbol names the parameter. In plain mode, the whole group as written
            // is the name and the span includes any dots. Groups after &aux add nothing.
            if (mode == Mode::Key) {
                std::string key = FirstSymbol(group);
                if (!key.empty() && key[0] == ':') {
                    key.erase(0, 1);
                }
                keyword(i, end, key);
            } else if (mode == Mode::Optional || mode == Mode::Rest) {
                positional(i, end, FirstSymbol(group), rest);
            } else if (mode != Mode::Aux) {
                positional(i, spanEnd, group, rest);
            }
            i = spanEnd;
        } else {
            const size_t end = wordEnd(i);
            // This branch sees no space, '[', ']' or '(', so an empty word means a ')' inside the
            // template, which is stepped over.
            if (end == i) {
                ++i;
                continue;
            }
            std::string word = t.substr(i, end - i);
            if (word == "...") {
                // The parameters before it repeat: the shortest run whose names, numbers
                // aside, the run before it has too ("t1 l1 t2 l2 ..." repeats "t2 l2").
                if (!lastWasKeyword && !s.mPositional.empty()) {
                    const size_t j = s.mPositional.size();
                    // If no run matches, period stays 1 and only the last parameter repeats: in "a
                    // b ...", Base("a") differs from Base("b"), so the stretch is [1,2), which
                    // holds b.
                    size_t period = 1;
                    for (size_t p = 1; p * 2 <= j; ++p) {
                        bool same = true;
                        for (size_t k = 0; k < p && same; ++k) {
                            same = Base(s.mParams[size_t(s.mPositional[j - 2 * p + k])].name) ==
                                   Base(s.mParams[size_t(s.mPositional[j - p + k])].name);
                        }
                        if (same) {
                            period = p;
                            break;
                        }
                    }
                    setRepeat(j - period, j);
                }
            } else if (word[0] == '&') {
                const std::string w = Lower(word);
                // An unknown &-word leaves the mode as it was and adds no parameter.
                mode = w == "&optional"               ? Mode::Optional
                       : w == "&rest" || w == "&body" ? Mode::Rest
                       : w == "&key"                  ? Mode::Key
                       : w == "&aux"                  ? Mode::Aux
                                                      : mode;
            } else if (mode == Mode::Aux) {
                // Local variables, not arguments.
            } else if (word[0] == ':' && word.size() > 1) {
                // ":key value": the value's placeholder belongs to the keyword.
                size_t spanEnd = end;
                size_t next = end;
                while (next < close && t[next] == ' ') {
                    ++next;
                }
                const size_t valueEnd = wordEnd(next);
                // Outside &key, the next word is the keyword's value unless it is another keyword,
                // a lambda-list word or "...", and one Param then spans both words. "(f :format
                // fmt)" gives the keyword "format", named ":format", with a span over ":format
                // fmt". Inside &key the keyword stands alone.
                if (mode != Mode::Key && next < close && valueEnd > next && t[next] != ':' &&
                    t[next] != '&' && !StartsWith(t, next, "...")) {
                    spanEnd = valueEnd;
                }
                keyword(i, spanEnd, word.substr(1));
                i = spanEnd;
                continue;
            } else if (mode == Mode::Key) {
                keyword(i, end, word);
            } else {
                // A word of more than three characters ending in "..." is a Rest parameter, since
                // a bare "..." was handled above. "args..." is named "args", and its span ends
                // before the dots.
                const bool rest = word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0;
                positional(i, end, rest ? word.substr(0, word.size() - 3) : word, rest);
                if (rest) {
                    s.mParams.back().end = end - 3;
                }
            }
            i = end;
        }
    }
    return s;
}

int Signature::ParamFor(const ArgumentPlace& place) const {
    // kOnName and kUnknown are both negative, so either one gives no parameter.
    if (place.index < 0) {
        return -1;
    }
    const bool hasKeywords = std::any_of(mParams.begin(), mParams.end(), [](const Param& p) {
        return p.kind == Param::Kind::Keyword;
    });
    auto keywordParam = [&](const std::string& key, bool prefix) {
        for (size_t p = 0; p < mParams.size(); ++p) {
            const Param& param = mParams[p];
            if (param.kind == Param::Kind::Keyword &&
                (param.keyword == key ||
                 (prefix && !key.empty() && param.keyword.compare(0, key.size(), key) == 0))) {
                return int(p);
            }
        }
        return -1;
    };
    if (hasKeywords) {
        // A keyword typed at the caret is matched exactly first, then as a prefix, so ":fo" finds
        // "format" while it is being typed.
        if (!place.current.empty() && place.current[0] == ':') {
            const std::string key = Lower(place.current.substr(1));
            const int exact = keywordParam(key, false);
            return exact >= 0 ? exact : keywordParam(key, true);
        }
        // From the first keyword the signature knows on, the arguments go in pairs.
        for (const auto& [at, key] : place.keywords) {
            if (at < place.index && keywordParam(key, false) >= 0) {
                if ((place.index - at) % 2 == 0) {
                    return -1;
                }
                for (const auto& [before, name] : place.keywords) {
                    if (before == place.index - 1) {
                        return keywordParam(name, false);
                    }
                }
                return -1;
            }
        }
    }
    const size_t n = size_t(place.index);
    // Past the start of the repeat, the index wraps within the stretch. With t1 l1 t2 l2 and the
    // stretch [2,4), index 4 maps to position 2 + 2 % 2 = 2 (t2), and index 5 maps to 3 (l2).
    // Arguments never run past a repeating signature.
    if (mRepeatTo > mRepeatFrom && n >= mRepeatFrom) {
        return mPositional[mRepeatFrom + (n - mRepeatFrom) % (mRepeatTo - mRepeatFrom)];
    }
    // Without a repeat, an argument past the last positional parameter fills none.
    return n < mPositional.size() ? mPositional[n] : -1;
}
