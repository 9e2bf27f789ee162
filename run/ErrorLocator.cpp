#include "run/ErrorLocator.h"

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

std::wstring At(const PlaceFinder& placeOf, long pos) {
    const TextPlace place = placeOf(pos);
    return L"line " + Number(place.line) + L", column " + Number(place.column);
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Whether the scan bytes from `pos` spell `word` in any case.
bool Spells(const GapText& scan, size_t pos, const std::string& word) {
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
        if (c == L'\n' || c == L'\r' || c == L'\u2029') {
            ++place.line;
            lineStart = i + 1;
        }
    }
    place.column = long(end - lineStart) + 1;
    return place;
}

bool IsBalanced(const ParenIndex& index) {
    const State end = index.LexAtEnd().state;
    return index.FirstUnmatchedOpen() < 0 && index.FirstUnmatchedClose() < 0 &&
           end != State::String && end != State::StringEscaped && end != State::BlockComment;
}

Imbalance CheckBalance(const ParenIndex& index, const GapText& scan, const PlaceFinder& placeOf) {
    Imbalance result;
    const long stretch = index.OpenStretchStart(scan);
    if (stretch >= 0) {
        const bool string = index.LexAtEnd().state != State::BlockComment;
        result.where = {stretch, stretch + (string ? 1 : 2)};
        result.message = string ? L"Unbalanced: the string that begins at " + At(placeOf, stretch) +
                                      L" is never closed."
                                : L"Unbalanced: the comment \"#|\" at " + At(placeOf, stretch) +
                                      L" is never closed.";
        return result;
    }
    const long open = index.FirstUnmatchedOpen();
    const long close = index.FirstUnmatchedClose();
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
    auto clean = [&](size_t i) { return content[i] == gapEnd(i); };
    // A pair right after "#+" or "#-" is the feature expression of what follows: nothing may
    // come between them.
    auto isFeature = [&](size_t i) {
        long p = long(pairs[i].key) - 1;
        while (p >= gapStart(i) && IsBlank(wchar_t(scan.At(size_t(p))))) {
            --p;
        }
        return p - 1 >= gapStart(i) && (scan.At(size_t(p)) == '+' || scan.At(size_t(p)) == '-') &&
               scan.At(size_t(p - 1)) == '#';
    };

    size_t first = 0;  // the first pair of the chunk being built
    auto finish = [&](size_t last, bool withTail) {
        // Pairs [first, last) and, for the last chunk, the gap after them.
        ChunkPlan::Chunk chunk;
        chunk.first = plan.forms.size();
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

bool FramesAreOfTheLastError(const Where& where, const std::string& outputTail) {
    if (where.frames.empty()) {
        return false;
    }
    std::string line = outputTail;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    line =
        line.substr(line.find_last_of('\n') == std::string::npos ? 0 : line.find_last_of('\n') + 1);
    // The last line is "error: MESSAGE" where the message fits, else its tail.
    return !where.tail.empty() ? line.size() >= where.tail.size() &&
                                     line.compare(line.size() - where.tail.size(),
                                                  where.tail.size(), where.tail) == 0
                               : line == "error: ";
}

bool FindDefinition(const ParenIndex& index, const GapText& scan, const std::string& name,
                    long until, TextStretch* found) {
    // The name as the scan reads it (a byte per character).
    std::wstring wide;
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
