/*
 * Converts between bytes and UTF-32 wide text. ScanUtf8 is the one UTF-8 walker. DecodeText runs
 * it first without output, to count valid sequences and stray bytes and choose UTF-8 or Latin-1,
 * then again to build the text; DecodeUtf8 runs it once to append program output. A byte-order
 * mark sends UTF-16 and UTF-32 to DecodeWide instead. Whole-file text then passes through
 * NormaliseLineEnds, which records the line-end style and any NUL in the report. EncodeText goes
 * the other way from a TextFormat, writing bytes through PutUtf8 and PutUnit.
 */
#include "host/text/TextDecoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A continuation byte has the form 10xxxxxx, that is 0x80 to 0xBF.
inline bool Follows(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Walks UTF-8, appending to `out` when it is given. Counts the valid sequences longer than one
// byte (surrogate pairs among them) and the bytes that were not valid (a pair's six too).
void ScanUtf8(const unsigned char* p, size_t size, std::wstring* out, size_t* multi,
              size_t* invalid, size_t* pairs = nullptr) {
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c == 0) {
            // No text control holds U+0000: it is shown by its symbol.
            if (out) {
                out->push_back(wchar_t(0x2400));
            }
            ++i;
            continue;
        }
        if (c < 0x80) {
            // Runs of ASCII, the common case, go in one step.
            size_t j = i + 1;
            while (j < size && p[j] < 0x80 && p[j] != 0) {
                ++j;
            }
            if (out) {
                // (append with a byte range builds a temporary copy first)
                const size_t at = out->size();
                out->resize(at + (j - i));
                std::copy(p + i, p + j, &(*out)[at]);
            }
            i = j;
            continue;
        }
        // Counted from the lead byte on; a sequence cut off by the end of the input fails its
        // length test and falls to the Latin-1 case.
        const size_t left = size - i;
        uint32_t cp = 0;
        size_t length = 0;
        // Leads C0 and C1 are left out: they could only start an overlong form of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            if (left >= 2 && Follows(p[i + 1])) {
                cp = (uint32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
                length = 2;
            }
        } else if (c >= 0xE0 && c <= 0xEF) {
            // The second byte's range is narrowed: after E0 it must be at least A0, which rules
            // out overlong forms, and after ED at most 9F, so no single sequence yields a
            // surrogate D800 to DFFF.
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : 0xBF;
            if (left >= 3 && p[i + 1] >= low && p[i + 1] <= high && Follows(p[i + 2])) {
                cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(p[i + 1] & 0x3F) << 6) |
                     (p[i + 2] & 0x3F);
                length = 3;
            } else if (c == 0xED && left >= 6 && p[i + 1] >= 0xA0 && p[i + 1] <= 0xAF &&
                       Follows(p[i + 2]) && p[i + 3] == 0xED && p[i + 4] >= 0xB0 &&
                       p[i + 4] <= 0xBF && Follows(p[i + 5])) {
                // A surrogate pair encoded as two sequences (CESU-8): the character it means.
                const uint32_t hi = 0xD000 | (uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
                const uint32_t lo = 0xD000 | (uint32_t(p[i + 4] & 0x3F) << 6) | (p[i + 5] & 0x3F);
                if (out) {
                    // Example: ED A0 BD ED B8 80 gives hi D83D and lo DE00, so the character is
                    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    out->push_back(wchar_t(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00)));
                }
                // The pair counts once as a valid sequence and six times as invalid bytes;
                // DecodeText subtracts six per pair so that such a file is not taken for Latin-1.
                ++*multi;
                *invalid += 6;
                if (pairs) {
                    ++*pairs;
                }
                i += 6;
                continue;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            // Likewise F0 needs a second byte of at least 90 and F4 one of at most 8F, which keeps
            // the result at or below 0x10FFFF; leads F5 and above never match.
            const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
            if (left >= 4 && p[i + 1] >= low && p[i + 1] <= high && Follows(p[i + 2]) &&
                Follows(p[i + 3])) {
                cp = (uint32_t(c & 0x07) << 18) | (uint32_t(p[i + 1] & 0x3F) << 12) |
                     (uint32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
                length = 4;
            }
        }
        // length stays 0 for a stray continuation byte, a bad lead, a wrong follower or a
        // truncated sequence; only the lead is consumed, so the next turn starts again at the byte
        // after it.
        if (length == 0) {
            // Not UTF-8: the byte as the Latin-1 character of the same code.
            if (out) {
                out->push_back(wchar_t(c));
            }
            ++*invalid;
            ++i;
            continue;
        }
        if (out) {
            out->push_back(wchar_t(cp));
        }
        ++*multi;
        i += length;
    }
}

// UTF-16 or UTF-32 in the given byte order; false if the bytes are not valid in it.
bool DecodeWide(const unsigned char* p, size_t size, int unit, bool bigEndian, std::wstring& out) {
    // A byte count that is not a whole number of units is refused before any unit is read.
    if (size % unit != 0) {
        return false;
    }
    // Builds one unit most significant byte first; for little-endian the bytes are taken from the
    // unit's end, so 41 00 read as UTF-16LE gives 0x0041.
    const auto read = [&](size_t at) -> uint32_t {
        uint32_t v = 0;
        for (int k = 0; k < unit; ++k) {
            const unsigned char b = p[at + (bigEndian ? k : unit - 1 - k)];
            v = (v << 8) | b;
        }
        return v;
    };
    out.reserve(size / unit);
    for (size_t i = 0; i < size; i += unit) {
        uint32_t cp = read(i);
        if (unit == 2 && cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs a low unit after it; i + 2 >= size means the input ends
            // first.
            if (i + 2 >= size) {
                return false;
            }
            const uint32_t lo = read(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) {
                return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            // Together with the loop's own step, this moves past both units of the pair.
            i += 2;
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        out.push_back(wchar_t(cp));
    }
    return true;
}

// Turns every line end into "\n" and tells which kind was most frequent.
std::wstring NormaliseLineEnds(const std::wstring& text, DecodeReport* report) {
    // Each line end is counted once: a CR directly followed by LF is one CRLF, and the extra ++i
    // skips its LF.
    size_t lf = 0, crlf = 0, cr = 0;
    std::wstring result;
    result.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            if (i + 1 < n && text[i + 1] == L'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
            result.push_back(L'\n');
            continue;
        }
        if (c == L'\n') {
            ++lf;
        } else if (c == 0) {
            // Set here as well, so a NUL that came from a UTF-16 or UTF-32 file is reported too.
            report->holdsNul = true;
        }
        result.push_back(c);
    }
    // A tie keeps the plainer style.
    LineEnd style = LineEnd::LF;
    size_t best = lf;
    if (crlf > best) {
        style = LineEnd::CRLF;
        best = crlf;
    }
    // Example: 3 LF and 3 CRLF keep LF; 1 LF, 4 CRLF and 4 CR give CRLF, because CR has to beat
    // the best count so far.
    if (cr > best) {
        style = LineEnd::CR;
    }
    report->format.lineEnd = style;
    // The text is mixed when at least two of the three counts are nonzero.
    report->mixedLineEnds = (lf > 0) + (crlf > 0) + (cr > 0) > 1;
    return result;
}

// Writes the 1-to-4-byte UTF-8 form chosen by the code point's range; for example, 0xE9 becomes C3
// A9.
void PutUtf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Writes the low `unit` bytes of v; shift takes the most significant byte first for big-endian, so
// 0xFEFF as 2-byte little-endian gives FF FE.
void PutUnit(uint32_t v, int unit, bool bigEndian, std::string& out) {
    for (int k = 0; k < unit; ++k) {
        const int shift = 8 * (bigEndian ? unit - 1 - k : k);
        out.push_back(char((v >> shift) & 0xFF));
    }
}

// UTF-8 and Latin-1 return false and leave unit and bigEndian untouched.
bool IsWide(TextEncoding e, int* unit, bool* bigEndian) {
    switch (e) {
        case TextEncoding::Utf16LE:
            *unit = 2;
            *bigEndian = false;
            return true;
        case TextEncoding::Utf16BE:
            *unit = 2;
            *bigEndian = true;
            return true;
        case TextEncoding::Utf32LE:
            *unit = 4;
            *bigEndian = false;
            return true;
        case TextEncoding::Utf32BE:
            *unit = 4;
            *bigEndian = true;
            return true;
        default:
            return false;
    }
}

}  // namespace

void EncodeUtf8(std::wstring_view text, std::string& out) {
    // out is cleared first; the reserve assumes one byte per character, and the string grows past
    // that for non-ASCII text.
    out.clear();
    out.reserve(text.size());
    for (const wchar_t wc : text) {
        PutUtf8(static_cast<uint32_t>(wc), out);
    }
}

size_t DecodeUtf8(const char* bytes, size_t size, std::wstring& out) {
    size_t multi = 0, invalid = 0;
    // Each input byte yields at most one wchar_t, so size more characters covers the worst case.
    out.reserve(out.size() + size);
    ScanUtf8(reinterpret_cast<const unsigned char*>(bytes), size, &out, &multi, &invalid);
    return invalid;
}

std::wstring DecodeText(const char* bytes, size_t size, DecodeReport* report) {
    DecodeReport local;
    // Without a report the results go to a local one; either way it is reset first, so nothing
    // from an earlier decode survives.
    DecodeReport& r = report ? *report : local;
    r = DecodeReport{};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto starts = [&](const char* mark, size_t length) {
        return size >= length && std::string_view(bytes, length) == std::string_view(mark, length);
    };

    std::wstring text;
    size_t skip = 0;
    // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so the four-byte marks are
    // tested first; a UTF-8 mark keeps the default Utf8 encoding.
    if (starts("\xEF\xBB\xBF", 3)) {
        r.format.byteOrderMark = true;
        skip = 3;
    } else if (starts("\xFF\xFE\0\0", 4)) {
        r.format = {TextEncoding::Utf32LE, true};
        skip = 4;
    } else if (starts("\0\0\xFE\xFF", 4)) {
        r.format = {TextEncoding::Utf32BE, true};
        skip = 4;
    } else if (starts("\xFF\xFE", 2)) {
        r.format = {TextEncoding::Utf16LE, true};
        skip = 2;
    } else if (starts("\xFE\xFF", 2)) {
        r.format = {TextEncoding::Utf16BE, true};
        skip = 2;
    }
    int unit = 0;
    bool bigEndian = false;
    if (IsWide(r.format.encoding, &unit, &bigEndian)) {
        if (!DecodeWide(p + skip, size - skip, unit, bigEndian, text)) {
            r.undecodable = true;
            return std::wstring();
        }
    } else {
        // The decoder shows a NUL by its symbol; a file that holds one is refused instead.
        r.holdsNul = std::memchr(bytes + skip, 0, size - skip) != nullptr;
        size_t multi = 0, invalid = 0, pairs = 0;
        // This first pass only counts; stray bytes are the invalid ones less the six charged to
        // each surrogate pair.
        ScanUtf8(p + skip, size - skip, nullptr, &multi, &invalid, &pairs);
        const size_t stray = invalid - 6 * pairs;
        // Example: a Latin-1 file whose only non-ASCII byte is a lone E9 has one stray byte and no
        // multibyte sequence, so it is read as Latin-1; three valid UTF-8 characters plus one
        // stray byte stay UTF-8 with replacedBytes 1.
        if (stray > 0 && multi < stray && !r.format.byteOrderMark) {
            // Mostly not UTF-8: an 8-bit file, every byte its own character.
            r.format.encoding = TextEncoding::Latin1;
            // skip is 0 here, since any mark rules this branch out, so the whole buffer becomes
            // code points 0 to 255, one per byte.
            text.assign(p, p + size);
        } else {
            text.reserve(size - skip);
            // Reset because ScanUtf8 adds to the counters; replacedBytes therefore includes each
            // pair's six bytes.
            multi = invalid = 0;
            ScanUtf8(p + skip, size - skip, &text, &multi, &invalid);
            r.replacedBytes = invalid;
        }
    }
    // Every decoded path ends here, so the report always gets a line-end style; empty input keeps
    // LF.
    return NormaliseLineEnds(text, &r);
}

bool CanEncode(std::wstring_view text, const TextFormat& format) {
    // Only Latin-1 has a limit (0xFF); every other encoding returns true without scanning.
    if (format.encoding != TextEncoding::Latin1) {
        return true;
    }
    for (const wchar_t c : text) {
        if (uint32_t(c) > 0xFF) {
            return false;
        }
    }
    return true;
}

void EncodeText(std::wstring_view text, const TextFormat& format, std::string& out) {
    int unit = 0;
    bool bigEndian = false;
    const bool wide = IsWide(format.encoding, &unit, &bigEndian);
    // UTF-16 and UTF-32 output always starts with a mark, whatever byteOrderMark says; UTF-8 gets
    // one only when asked, and Latin-1 never.
    if (wide) {
        PutUnit(0xFEFF, unit, bigEndian, out);
    } else if (format.byteOrderMark && format.encoding == TextEncoding::Utf8) {
        out += "\xEF\xBB\xBF";
    }
    out.reserve(out.size() + text.size() + text.size() / 16);
    const auto put = [&](uint32_t c) {
        if (wide) {
            // In UTF-16 a code point above 0xFFFF becomes a surrogate pair; for example, 0x1F600
            // gives D83D then DE00.
            if (unit == 2 && c >= 0x10000) {
                PutUnit(0xD800 + ((c - 0x10000) >> 10), 2, bigEndian, out);
                PutUnit(0xDC00 + ((c - 0x10000) & 0x3FF), 2, bigEndian, out);
            } else {
                PutUnit(c, unit, bigEndian, out);
            }
        } else if (format.encoding == TextEncoding::Latin1) {
            out.push_back(c <= 0xFF ? char(c) : '?');
        } else {
            PutUtf8(c, out);
        }
    };
    // A pasted text may bring "\r\n" or "\r" along: every line end is written the file's way.
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const auto c = uint32_t(text[i]);
        if (c == '\n' || c == '\r') {
            // A CR followed by LF is a single line end, so the LF is consumed here.
            if (c == '\r' && i + 1 < n && text[i + 1] == L'\n') {
                ++i;
            }
            // CRLF passes both tests; LF writes only the newline and CR only the carriage return.
            if (format.lineEnd != LineEnd::LF) {
                put('\r');
            }
            if (format.lineEnd != LineEnd::CR) {
                put('\n');
            }
        } else {
            put(c);
        }
    }
}
