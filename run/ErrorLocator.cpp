/*
 * Turns positions in the script's scan into the words and stretches that error reports need.
 * PlaceOf, or a PlaceFinder, gives line and column. CheckBalance combines the ParenIndex's
 * unmatched parens with the lexer state at the text's end. PlanChunks groups top-level pairs into
 * chunks so that a run's (chunk, datum) maps back to a stretch through FormIndex. ParseWhere
 * splits a location mark's payload, and FindDefinition looks through the scan byte by byte for a
 * "(defun" or "(defmacro" of a name. ScriptFrames matches backtrace closures against printed
 * definitions, so NamedArguments can pair their arguments with a lambda list taken by
 * LambdaListOf.
 */
#include "run/ErrorLocator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/text/TextDecoding.h"

namespace {

using State = ParenScanner::Lex::State;

bool IsBlank(wchar_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::wstring Number(long n) {
    return std::to_wstring(n);
}

// Formats a position through the caller's place finder as "line L, column C"; every balance
// message uses it.
std::wstring At(const PlaceFinder& placeOf, long pos) {
    const TextPlace place = placeOf(pos);
    return L"line " + Number(place.line) + L", column " + Number(place.column);
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Whether the scan bytes from `pos` spell `word` in any case.
bool Spells(const GapText& scan, size_t pos, const std::string& word) {
    // A word that would run past the scan's end cannot match, and this check also keeps every
    // scan.At read in range.
    if (pos + word.size() > scan.Length()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (Upper(scan.At(pos + i)) != Upper(word[i])) {
            return false;
        }
    }
    return true;
}

// A character that ends a symbol where it stands.
bool EndsSymbol(char c) {
    // Tells a whole name from a prefix: for the name "foo", "(defun foobar" fails because 'b' does
    // not end a symbol, while "(defun foo(" passes.
    return IsBlank(wchar_t(c)) || c == '(' || c == ')' || c == ';' || c == '"' || c == '\'';
}

size_t SkipBlanks(const GapText& scan, size_t pos) {
    while (pos < scan.Length() && IsBlank(wchar_t(scan.At(pos)))) {
        ++pos;
    }
    return pos;
}

}  // namespace

TextPlace PlaceOf(std::wstring_view text, size_t pos) {
    TextPlace place;
    // A position past the text is clamped, so it reports the place just after the last character.
    const size_t end = std::min(pos, text.size());
    size_t lineStart = 0;
    for (size_t i = 0; i < end; ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            // "\r\n" is one line end: the line starts after the '\n'.
            if (i + 1 < end) {
                continue;
            }
            // `pos` is between the two: still on the line that ends there.
            break;
        }
        // A '\r' reaches this test only when no '\n' follows it, so a lone '\r' ends a line by
        // itself, as U+2029 does.
        if (c == L'\n' || c == L'\r' || c == L'\u2029') {
            ++place.line;
            lineStart = i + 1;
        }
    }
    place.column = long(end - lineStart) + 1;
    return place;
}

// Balance needs no unmatched paren of either kind and a lexer state at the end that is not inside
// a string, a block comment or a |...| symbol; any other end state passes.
bool IsBalanced(const ParenIndex& index) {
    const State end = index.LexAtEnd().state;
    return index.FirstUnmatchedOpen() < 0 && index.FirstUnmatchedClose() < 0 &&
           end != State::String && end != State::StringEscaped && end != State::BlockComment &&
           end != State::Symbol && end != State::SymbolEscaped;
}

Imbalance CheckBalance(const ParenIndex& index, const GapText& scan, const PlaceFinder& placeOf) {
    Imbalance result;
    // An open stretch, when its start is not negative, is reported before any paren, whatever the
    // paren counts say.
    const long stretch = index.OpenStretchStart(scan);
    if (stretch >= 0) {
        const State end = index.LexAtEnd().state;
        // Every open stretch that is not a block comment is treated as a string or symbol, with a
        // one-character selection for its quote or bar; "#|" gets two characters.
        const bool string = end != State::BlockComment;
        const bool symbol = end == State::Symbol || end == State::SymbolEscaped;
        result.where = {stretch, stretch + (string ? 1 : 2)};
        result.message = symbol ? L"Unbalanced: the symbol name \"|\" that begins at " +
                                      At(placeOf, stretch) + L" is never closed."
                         : string ? L"Unbalanced: the string that begins at " +
                                        At(placeOf, stretch) + L" is never closed."
                                  : L"Unbalanced: the comment \"#|\" at " + At(placeOf, stretch) +
                                        L" is never closed.";
        return result;
    }
    const long open = index.FirstUnmatchedOpen();
    const long close = index.FirstUnmatchedClose();
    // The earlier mistake wins. Example: with a stray ')' at 10 and an unclosed '(' at 3, the '('
    // is reported, because 10 is not before 3.
    if (close >= 0 && (open < 0 || close < open)) {
        result.where = {close, close + 1};
        result.message = L"Unbalanced: the \")\" at " + At(placeOf, close) + L" closes nothing.";
    } else if (open >= 0) {
        result.where = {open, open + 1};
        result.message = L"Unbalanced: the \"(\" at " + At(placeOf, open) + L" is never closed";
        const long next = index.NextOpenStartingLine(scan, open);
        const long line = placeOf(open).line;
        const long nextLine = next >= 0 ? placeOf(next).line : 0;
        if (nextLine > line) {
            result.message += L"; it probably ends before line " + Number(nextLine);
        }
        result.message += L".";
    }
    return result;
}

// A counted chunk's datum d (from 1) is form first + d - 1. An uncounted chunk has a single form,
// so any datum maps to it. Example: chunk {first 4, count 3, counted} gives 5 for datum 2 and -1
// for datum 4; a count of 0 always gives -1.
long ChunkPlan::FormIndex(long chunk, long datum) const {
    if (chunk < 0 || size_t(chunk) >= chunks.size()) {
        return -1;
    }
    const Chunk& c = chunks[size_t(chunk)];
    if (c.count == 0) {
        return -1;
    }
    if (!c.counted) {
        return long(c.first);
    }
    if (datum < 1 || size_t(datum) > c.count) {
        return -1;
    }
    return long(c.first) + datum - 1;
}

// Works from the top-level pairs and the gaps around them. A gap is clean when it holds only
// blanks and comments. Chunks end at separator positions recorded in breaks. A chunk whose gaps
// are all clean lists its pairs as separate forms; any dirty gap makes the chunk a single form
// located as a whole.
ChunkPlan PlanChunks(const ParenIndex& index, const GapText& scan) {
    ChunkPlan plan;
    std::vector<ParenMap::Entry> pairs;
    index.TopLevelPairs(pairs);
    const size_t n = pairs.size();
    const long length = long(scan.Length());
    // Gap i lies before pair i; gap n after the last pair. Right after a ')' the scan is in
    // code, and so at the text's start.
    auto gapStart = [&](size_t i) { return i == 0 ? 0 : long(pairs[i - 1].value) + 1; };
    auto gapEnd = [&](size_t i) { return i < n ? long(pairs[i].key) : length; };
    std::vector<long> content(n + 1);  // the gap's first character that is not blank or comment
    for (size_t i = 0; i <= n; ++i) {
        content[i] = long(ParenIndex::FirstNonBlank(scan, size_t(gapStart(i)), size_t(gapEnd(i)),
                                                    ParenScanner::Lex{}));
    }
    // Clean means FirstNonBlank reached the gap's end without finding content.
    auto clean = [&](size_t i) { return content[i] == gapEnd(i); };
    // A pair right after "#+" or "#-" is the feature expression of what follows: nothing may
    // come between them.
    auto isFeature = [&](size_t i) {
        // Walks back over blanks from just before the pair's '('. Example: in "#+ (or a b)", p
        // lands on '+' and p - 1 on '#', so this pair is a feature expression and no break may
        // separate it from the form it guards.
        long p = long(pairs[i].key) - 1;
        while (p >= gapStart(i) && IsBlank(wchar_t(scan.At(size_t(p))))) {
            --p;
        }
        // The test p - 1 >= gapStart keeps both reads inside this gap, so a '#' or '+' belonging
        // to the previous pair is never taken.
        return p - 1 >= gapStart(i) && (scan.At(size_t(p)) == '+' || scan.At(size_t(p)) == '-') &&
               scan.At(size_t(p - 1)) == '#';
    };

    size_t first = 0;  // the first pair of the chunk being built
    // Closes the chunk begun at `first`, appends its forms, records first and count, then moves
    // `first` to `last`. Calls must come in pair order, because forms is appended in order.
    auto finish = [&](size_t last, bool withTail) {
        // Pairs [first, last) and, for the last chunk, the gap after them.
        ChunkPlan::Chunk chunk;
        chunk.first = plan.forms.size();
        // A chunk covers the gap before each of its pairs. Only the final chunk also covers the
        // gap after its last pair, which is the text's tail.
        chunk.counted = withTail ? clean(n) : true;
        for (size_t i = first; i < last; ++i) {
            chunk.counted = chunk.counted && clean(i);
        }
        if (chunk.counted) {
            for (size_t i = first; i < last; ++i) {
                plan.forms.push_back({long(pairs[i].key), long(pairs[i].value) + 1});
            }
        } else {
            // Located as a whole: from its first character that is not blank or comment to
            // the end of its last pair, or of its text.
            const long start = first < last
                                   ? (clean(first) ? long(pairs[first].key) : content[first])
                                   : content[n];
            // Only trailing blanks are trimmed, so a comment at the text's end stays in the
            // stretch. An empty or negative stretch adds no form, leaving count 0, so FormIndex
            // returns -1 for it.
            long end = withTail ? length : long(pairs[last - 1].value) + 1;
            while (end > start && IsBlank(wchar_t(scan.At(size_t(end - 1))))) {
                --end;
            }
            if (start >= 0 && end > start) {
                plan.forms.push_back({start, end});
            }
        }
        chunk.count = plan.forms.size() - chunk.first;
        plan.chunks.push_back(chunk);
        first = last;
    };
    // A separator after a pair ends the chunk: after any pair of a chunk that is not counted,
    // and before a stretch that would make the next one so (not after the last pair when
    // nothing but blanks and comments follows it).
    bool dirty = false;
    // Example: pairs A B C with an atom between B and C (gap 2 dirty). After B, !clean(2) makes a
    // break, and A and B form a counted chunk. At C, dirty is set but C is last and the tail is
    // clean, so there is no break. The final chunk is uncounted and runs from the atom to the
    // trimmed end.
    for (size_t i = 0; i < n; ++i) {
        dirty = dirty || !clean(i);
        if ((dirty || !clean(i + 1)) && !isFeature(i) && (i + 1 < n || !clean(n))) {
            plan.breaks.push_back(size_t(pairs[i].value) + 1);
            finish(i + 1, false);
            dirty = false;
        }
    }
    finish(n, true);
    return plan;
}

// The payload is "CHUNK DATUM\tNAMES\tTAIL". Both numbers must be decimal, with exactly one space
// between them and nothing after the datum. Doubled spaces yield no empty name, and a missing
// second tab leaves tail empty. Example: "2 3\tf g\tx" gives chunk 2, datum 3, frames f and g,
// tail "x".
bool ParseWhere(const std::string& payload, Where* where) {
    const size_t tab1 = payload.find('\t');
    if (tab1 == std::string::npos) {
        return false;
    }
    const size_t tab2 = payload.find('\t', tab1 + 1);
    const std::string numbers = payload.substr(0, tab1);
    char* end = nullptr;
    where->chunk = std::strtol(numbers.c_str(), &end, 10);
    if (end == numbers.c_str() || *end != ' ') {
        return false;
    }
    const char* datum = end + 1;
    where->datum = std::strtol(datum, &end, 10);
    if (end == datum || *end != '\0') {
        return false;
    }
    const std::string names =
        payload.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
    where->frames.clear();
    for (size_t at = 0; at < names.size();) {
        const size_t space = names.find(' ', at);
        const size_t stop = space == std::string::npos ? names.size() : space;
        if (stop > at) {
            where->frames.push_back(names.substr(at, stop - at));
        }
        at = stop + 1;
    }
    where->tail = tab2 == std::string::npos ? std::string() : payload.substr(tab2 + 1);
    return true;
}

// Every '(' in the scan is tried against the pattern: optional blanks, "defun" or "defmacro" in
// any case, at least one blank, then the name ending at a symbol end or at the text's end. CloseOf
// then drops candidates with no matching close.
bool FindDefinition(const ParenIndex& index, const GapText& scan, const std::string& name,
                    long until, TextStretch* found) {
    // The name as the scan reads it (a byte per character).
    std::wstring wide;
    // Decoding from UTF-8 and mapping through ScanByte puts the name in the same form scan.At
    // returns, so Spells can compare the two directly.
    DecodeUtf8(name.data(), name.size(), wide);
    std::string bytes;
    for (const wchar_t c : wide) {
        bytes += ScanByte(c);
    }
    if (bytes.empty()) {
        return false;
    }
    TextStretch first, last;
    const size_t length = scan.Length();
    for (size_t pos = 0; pos < length; ++pos) {
        if (scan.At(pos) != '(') {
            continue;
        }
        size_t at = SkipBlanks(scan, pos + 1);
        size_t word = 0;
        if (Spells(scan, at, "defun")) {
            word = 5;
        } else if (Spells(scan, at, "defmacro")) {
            word = 8;
        }
        // The at + word >= length test rejects a keyword at the very end of the text; the blank
        // test rejects "defunx" and "defun(".
        if (word == 0 || at + word >= length || !IsBlank(wchar_t(scan.At(at + word)))) {
            continue;
        }
        at = SkipBlanks(scan, at + word);
        if (!Spells(scan, at, bytes) ||
            (at + bytes.size() < length && !EndsSymbol(scan.At(at + bytes.size())))) {
            continue;
        }
        long close = -1;
        if (!index.CloseOf(long(pos), &close)) {
            continue;  // in a string or comment, or never closed
        }
        const TextStretch stretch{long(pos), close + 1};
        // Both the first match and the last one starting before `until` are kept. Example:
        // definitions at 10 and 200 give 200 for until 250 and 10 for until 150; with until 5 none
        // starts before, so the first, at 10, is used.
        if (first.start < 0) {
            first = stretch;
        }
        if (stretch.start < until) {
            last = stretch;
        }
    }
    *found = last.start >= 0 ? last : first;
    return found->start >= 0;
}

// Folds each run of blanks, U+2029 and control characters into one space, and drops such runs at
// the start and the end. Once the line reaches limit characters (a folded space counts), an
// ellipsis replaces the rest. Negative bounds are clamped to 0 and the end to the text's size.
// Example: "(a\n   b)" gives "(a b)".
std::wstring OneLineSummary(std::wstring_view text, TextStretch stretch, size_t limit) {
    std::wstring line;
    bool blank = false;
    const size_t end = std::min(size_t(std::max(stretch.end, 0L)), text.size());
    for (size_t i = size_t(std::max(stretch.start, 0L)); i < end; ++i) {
        const wchar_t c = text[i];
        if (IsBlank(c) || c == L'\u2029' || c < 32) {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += L' ';
            blank = false;
        }
        if (line.size() >= limit) {
            line += L"\u2026";
            break;
        }
        line += c;
    }
    return line;
}

std::wstring LocationLine(long line, const std::wstring& what) {
    return L"  at line " + Number(line) + L": " + what;
}

namespace {

// "#<Closure-NAME: #0x...>" -> NAME; empty for anything else.
std::string_view ClosureName(std::string_view printed) {
    constexpr std::string_view kOpen = "#<Closure-";
    if (printed.substr(0, kOpen.size()) != kOpen) {
        return {};
    }
    // rfind takes the last ": #", so a name that itself contains ": #" stays whole. The comparison
    // with kOpen.size() keeps the name's length from going negative.
    const size_t colon = printed.rfind(": #");
    if (colon == std::string_view::npos || colon < kOpen.size()) {
        return {};
    }
    return printed.substr(kOpen.size(), colon - kOpen.size());
}

// Trailing '\r' and spaces are dropped, so lines ending in "\r\n" or padded lines still compare
// equal to the printed closure.
std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

// First reads defs into (printed closure, chunk, datum) entries, skipping lines whose two numbers
// are not each followed by a space. Then walks the trace line by line: each "Function:" line
// either opens a frame matched by its full printed closure or clears current, and the indented
// lines after "Arguments:" are added to the open frame.
std::vector<ScriptFrame> ScriptFrames(std::string_view trace, std::string_view defs) {
    struct Def {
        std::string printed;
        long chunk, datum;
    };
    std::vector<Def> made;
    for (size_t at = 0; at < defs.size();) {
        // Without a final '\n', find returns npos, which is clamped to the size; at then passes
        // the end and the loop stops.
        const size_t end = std::min(defs.find('\n', at), defs.size());
        const std::string line(defs.substr(at, end - at));
        at = end + 1;
        char* p = nullptr;
        const long chunk = std::strtol(line.c_str(), &p, 10);
        if (p == line.c_str() || *p != ' ') {
            continue;
        }
        char* q = nullptr;
        const long datum = std::strtol(p + 1, &q, 10);
        if (q == p + 1 || *q != ' ') {
            continue;
        }
        made.push_back({std::string(TrimEnd(q + 1)), chunk, datum});
    }

    std::vector<ScriptFrame> frames;
    bool errors = false;  // past Kettova's own handler
    ScriptFrame* current = nullptr;
    bool args = false;
    constexpr std::string_view kFunction = "Function: ";
    for (size_t at = 0; at < trace.size();) {
        const size_t newline = trace.find('\n', at);
        // A last line with no '\n' means the trace was cut inside it; if that line is an argument,
        // the frame is marked cut.
        const bool whole = newline != std::string_view::npos;
        const size_t end = whole ? newline : trace.size();
        const std::string_view line = TrimEnd(trace.substr(at, end - at));
        at = end + 1;
        if (line.substr(0, kFunction.size()) == kFunction) {
            const std::string_view printed = line.substr(kFunction.size());
            current = nullptr;
            args = false;
            const std::string_view name = ClosureName(printed);
            // Function lines up to and including the one whose closure carries the handler's name
            // (the string compared below) are skipped; only frames after it are matched.
            if (!errors) {
                errors = name == "KETTOVA:ON-BREAK";
                continue;
            }
            for (const Def& def : made) {
                if (def.printed == printed) {
                    frames.push_back({std::string(name), def.chunk, def.datum, {}, false});
                    // current points into frames. It stays valid because the next push_back
                    // happens only on a later Function line, after current has been reset.
                    current = &frames.back();
                    break;
                }
            }
        } else if (current && line == "Arguments:") {
            args = true;
        } else if (current && args && line.substr(0, 2) == "  ") {
            current->args.emplace_back(line.substr(2));
            current->cut = !whole;
        }
    }
    return frames;
}

// Takes the first '(' after the definition's own opening paren and returns the text up to its
// matching ')'. Example: "(defun f (x (y 1)) ...)" gives "x (y 1)". A '"', ';', '|' or '#' on the
// way, or a missing close, gives an empty view.
std::string_view LambdaListOf(std::string_view definition) {
    // "(defun NAME (" ... the matching ")": parameters are symbols and (symbol default) lists.
    size_t open = definition.find('(', 1);
    if (open == std::string_view::npos) {
        return {};
    }
    int depth = 0;
    for (size_t i = open; i < definition.size(); ++i) {
        const char c = definition[i];
        if (c == '"' || c == ';' || c == '|' || c == '#') {
            return {};  // nothing a plain lambda list holds
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return definition.substr(open + 1, i - open - 1);
        }
    }
    return {};
}

namespace {

// Cuts a printed value to about `most` characters (never inside a UTF-8 sequence).
std::string Shortened(const std::string& value, bool cut, size_t most) {
    // Steps back while the byte at end is a UTF-8 continuation byte (10xxxxxx), so the cut falls
    // on a sequence's first byte. A value marked cut gets "..." even when it is short enough.
    if (value.size() <= most && !cut) {
        return value;
    }
    size_t end = std::min(value.size(), most);
    while (end > 0 && end < value.size() &&
           (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) {
        --end;
    }
    return value.substr(0, end) + "...";
}

}  // namespace

// Reads the lambda list into lowercased names, each with the lambda-list keyword in force, and
// stops at &aux. Then pairs the names with frame.args in order. A &rest or &key parameter takes
// every remaining argument as one parenthesized list and ends the output. Example: params "x &rest
// r" with args 1 2 3 gives "x = 1, r = (2 3)".
std::string NamedArguments(std::string_view params, const ScriptFrame& frame, size_t most) {
    // The parameters, in order; (name default) gives its name.
    std::vector<std::string> names;
    std::string mode;  // "", "&optional", "&rest", "&key", "&aux"
    std::vector<std::string> modes;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < params.size()) {
        if (blank(params[i])) {
            ++i;
            continue;
        }
        std::string word;
        // A parenthesized parameter contributes its first word, and paren counting then skips the
        // rest of the group: for "(y 1)" the word is y. The group "()" yields no word.
        if (params[i] == '(') {
            ++i;
            while (i < params.size() && blank(params[i])) {
                ++i;
            }
            while (i < params.size() && !blank(params[i]) && params[i] != ')' && params[i] != '(') {
                word += params[i++];
            }
            int depth = 1;
            while (i < params.size() && depth > 0) {
                depth += params[i] == '(' ? 1 : params[i] == ')' ? -1 : 0;
                ++i;
            }
        } else {
            while (i < params.size() && !blank(params[i]) && params[i] != '(') {
                word += params[i++];
            }
        }
        if (word.empty()) {
            continue;
        }
        std::string lower;
        for (char c : word) {
            lower += char(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower[0] == '&') {
            mode = lower;
            continue;
        }
        if (mode == "&aux") {
            break;
        }
        names.push_back(lower);
        modes.push_back(mode);
    }
    std::string out;
    size_t arg = 0;
    const size_t n = frame.args.size();
    // Stops when names or arguments run out: extra arguments are not shown, and parameters left
    // without an argument are omitted.
    for (size_t k = 0; k < names.size() && arg < n; ++k) {
        if (!out.empty()) {
            out += ", ";
        }
        // Only the final argument can be cut, since the trace ended inside it.
        const bool lastCut = frame.cut && arg + 1 == n;
        if (modes[k] == "&rest" || modes[k] == "&key") {
            // What is left, as passed.
            std::string rest = "(";
            for (size_t r = arg; r < n; ++r) {
                rest += (r > arg ? " " : "") + frame.args[r];
                if (rest.size() > most) {
                    break;
                }
            }
            rest += ")";
            out += (modes[k] == "&key" ? std::string("keys") : names[k]) + " = " +
                   Shortened(rest, frame.cut, most);
            break;
        }
        out += names[k] + " = " + Shortened(frame.args[arg], lastCut, most);
        ++arg;
    }
    return out;
}
