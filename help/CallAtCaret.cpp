/*
 * Finds the call around a caret by reading forward from each enclosing '(' up to the caret and
 * counting elements. Blanks, line comments and nested block comments are skipped, quote marks stay
 * with the element after them, and nested forms are jumped over with the paren index's
 * PairedClose. Strings and atoms are read character by character. FindCallAt moves outward through
 * EnclosingOpen, at most maxLevels times, until `known` accepts a call's name. The `read` counter
 * covers blanks, comment, string and atom characters but not forms jumped over, so maxRead bounds
 * the work for one call.
 */
#include "help/CallAtCaret.h"

#include <algorithm>
#include <cctype>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Prefixes that belong to the element after them: ' ` , ,@ #'
bool IsQuote(char c) {
    return c == '\'' || c == '`' || c == ',' || c == '@';
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Reads the call whose '(' is at `open` up to the caret at `pos` (which lies inside it).
CallAtCaret ReadCall(const GapText& text, const ParenIndex& index, long open, long pos,
                     size_t maxRead) {
    CallAtCaret call;
    call.open = open;
    const long length = long(text.Length());
    const long end = std::min(pos, length);
    long i = open + 1;
    int element = 0;  // 0 is the name
    size_t read = 0;
    auto at = [&](long p) { return text.At(size_t(p)); };
    // The caret's element is `element`: the place is known.
    auto caretIn = [&](std::string current) {
        // element - 1 turns the element count into an argument number: with the caret on the third
        // element (element 2) the index is 1, and with the caret still at the name it is -1.
        call.place.index = element - 1;
        call.place.current = std::move(current);
        return call;
    };
    auto tooLong = [&] {
        call.place.index = ArgumentPlace::kUnknown;
        return call;
    };
    for (;;) {
        // Blanks and comments between elements.
        while (i < end) {
            const char c = at(i);
            if (IsSpace(c)) {
                ++i;
                ++read;
            } else if (c == ';') {
                // The comment stops before its newline, which the next pass then takes as a blank.
                while (i < end && at(i) != '\n') {
                    ++i;
                    ++read;
                }
            } else if (c == '#' && i + 1 < end && at(i + 1) == '|') {
                // A block comment: nested, its opener's '|' may close it ("#|#").
                int depth = 1;
                // prev is reset to 0 after each match so that one character never ends one marker
                // and starts another. Depth counts nesting, so "#| #| |# |#" comes back to 0 only
                // at the second closer; a comment still open at the caret ends the loop at `end`.
                char prev = '|';
                i += 2;
                while (i < end && depth > 0) {
                    const char d = at(i++);
                    ++read;
                    if (prev == '|' && d == '#') {
                        --depth;
                        prev = 0;
                    } else if (prev == '#' && d == '|') {
                        ++depth;
                        prev = 0;
                    } else {
                        prev = d;
                    }
                }
            } else {
                break;
            }
            // The check runs once per blank or per whole comment, so one long comment can pass
            // maxRead before the check sees it.
            if (read > maxRead) {
                return tooLong();
            }
        }
        if (i >= end) {
            return caretIn({});  // the caret starts a new element
        }
        // One element: quote marks, then a form, a string or an atom.
        const long start = i;
        // "#'" is two characters, the other quote marks one.
        while (i < end && (IsQuote(at(i)) || (at(i) == '#' && i + 1 < end && at(i + 1) == '\''))) {
            i += at(i) == '#' ? 2 : 1;
        }
        if (i >= end) {
            return caretIn({});
        }
        const char c = at(i);
        if (c == '(') {
            const long close = index.PairedClose(i);
            // A '(' with no pair, or one whose pair is at or after the caret, holds the caret. The
            // place is then that of this nested form.
            if (close < 0 || close >= pos) {
                return caretIn({});  // inside this form
            }
            // The form's contents are neither read nor counted toward maxRead.
            i = close + 1;
        } else if (c == '"') {
            for (++i; i < end && at(i) != '"'; ++i) {
                if (at(i) == '\\') {
                    ++i;  // a '\"' does not end the string
                }
                if (++read > maxRead) {
                    return tooLong();
                }
            }
            // The caret is inside this string, so only the argument's place is known.
            if (i >= end) {
                return caretIn({});
            }
            ++i;
        } else {
            const long atomFrom = i;
            auto inAtom = [&](long p) {
                // An atom also ends where a block comment "#|" starts; this looks past the caret,
                // up to the text's length.
                return !EndsSymbol(at(p)) && !(at(p) == '#' && p + 1 < length && at(p + 1) == '|');
            };
            // A '\' takes the character after it into the symbol ("#\(", "a\ b").
            auto next = [&](long p) { return std::min(length, p + (at(p) == '\\' ? 2 : 1)); };
            while (i < end && inAtom(i)) {
                i = next(i);
                if (++read > maxRead) {
                    return tooLong();
                }
            }
            // i > atomFrom means the atom is not empty. An empty one, such as a stray ')', falls
            // through to the step below.
            if (i >= end && i > atomFrom) {
                // The caret is in this atom or at its end.
                if (element == 0 && atomFrom == start) {
                    // The name is read on past the caret to its end, for up to 256 characters, so
                    // a caret inside "(os|c" still gives "osc".
                    long nameEnd = i;
                    while (nameEnd < length && nameEnd - atomFrom < 256 && inAtom(nameEnd)) {
                        nameEnd = next(nameEnd);
                    }
                    call.name = text.Substr(size_t(atomFrom), size_t(nameEnd - atomFrom));
                    call.place.index = ArgumentPlace::kOnName;
                    return call;
                }
                return caretIn(text.Substr(size_t(atomFrom), size_t(i - atomFrom)));
            }
            const std::string atom = text.Substr(size_t(atomFrom), size_t(i - atomFrom));
            // atomFrom == start means no quote mark came first: "('a ...)" has no name.
            if (element == 0 && atomFrom == start) {
                call.name = atom;
            } else if (element > 0 && atom.size() > 1 && atom[0] == ':') {
                // A keyword such as ":Duration" as element 3 is kept as (2, "duration"); a lone
                // ":" is not kept.
                call.place.keywords.emplace_back(element - 1, Lower(atom.substr(1)));
            }
        }
        if (i == start) {
            ++i;  // a stray ')': never stand still
        }
        ++element;
    }
}

}  // namespace

// '#', '|', '@' and '\' do not end a symbol here; ReadCall checks for "#|" separately.
bool EndsSymbol(char c) {
    return IsSpace(c) || c == '(' || c == ')' || c == '"' || c == ';' || c == '\'' || c == '`' ||
           c == ',';
}

std::optional<CallAtCaret> FindCallAt(const GapText& text, const ParenIndex& index, long pos,
                                      const std::function<bool(const std::string&)>& known,
                                      int maxLevels, size_t maxRead) {
    // pos may equal Length(), a caret at the very end.
    if (pos < 0 || size_t(pos) > text.Length() ||
        index.LexicalAt(text, pos) != ParenIndex::Lexical::Code) {
        return std::nullopt;
    }
    long open = index.EnclosingOpen(pos);
    for (int level = 0; level < maxLevels && open >= 0; ++level) {
        CallAtCaret call = ReadCall(text, index, open, pos, maxRead);
        // A call whose first element is a form, a string or a quoted atom has an empty name and is
        // passed over, as is an unknown one.
        if (!call.name.empty() && known(call.name)) {
            return call;
        }
        // The next call out is the one enclosing this call's own '('.
        open = index.EnclosingOpen(open);
    }
    return std::nullopt;
}

bool SymbolAround(const GapText& text, long pos, long* from, long* to) {
    const long length = long(text.Length());
    if (pos < 0 || pos > length) {
        return false;
    }
    long a = pos, b = pos;
    // In "(osc pitch)" with the caret at 7, after "pi", a stops at 5 and b stops at 10, giving [5,
    // 10).
    while (a > 0 && !EndsSymbol(text.At(size_t(a - 1)))) {
        --a;
    }
    while (b < length && !EndsSymbol(text.At(size_t(b)))) {
        ++b;
    }
    // Between two bytes that end symbols, as just after "( ", there is no symbol.
    if (a == b) {
        return false;
    }
    *from = a;
    *to = b;
    return true;
}
