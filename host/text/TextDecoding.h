// Bytes from a file or from a program's output turned into text that any text control accepts,
// and text turned back into the bytes of the file it came from. Pure: no toolkit, no files.
//
// The one rule for bytes that are not UTF-8: what is valid UTF-8 is read as UTF-8, and each
// byte that is not is read as the character with the same code (ISO-8859-1), so no byte is
// ever dropped and the result never holds a surrogate or anything GTK refuses (a NUL byte is
// shown as the symbol U+2400).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == 4, "text is held as UTF-32");

enum class TextEncoding { Utf8, Latin1, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
enum class LineEnd { LF, CRLF, CR };

// How a file's text is stored, so that saving writes it back the same way.
struct TextFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    LineEnd lineEnd = LineEnd::LF;

    bool operator==(const TextFormat& o) const {
        return encoding == o.encoding && byteOrderMark == o.byteOrderMark && lineEnd == o.lineEnd;
    }
};

// What decoding a whole file found.
struct DecodeReport {
    TextFormat format;
    // Bytes of a UTF-8 file that were not UTF-8, each read as its Latin-1 character (a
    // surrogate pair written as two 3-byte sequences, as some Java tools do, counts with its
    // six bytes and is read as the one character it stands for).
    size_t replacedBytes = 0;
    // The file used more than one kind of line end; the most frequent one is kept.
    bool mixedLineEnds = false;
    // The text holds U+0000, which no text control shows.
    bool holdsNul = false;
    // A UTF-16 or UTF-32 file (by its byte-order mark) that is not valid in that encoding.
    bool undecodable = false;
};

// Appends the text of `size` bytes to `out` by the rule above. Returns the number of bytes
// that were not valid UTF-8.
size_t DecodeUtf8(const char* bytes, size_t size, std::wstring& out);

// The whole text of a file with its line ends turned into "\n". The encoding comes from a
// byte-order mark; without one the bytes are UTF-8 when valid UTF-8 sequences are at least as
// many as the bytes that are not, else ISO-8859-1 throughout (a file in a legacy 8-bit
// encoding, read back and saved byte for byte).
std::wstring DecodeText(const char* bytes, size_t size, DecodeReport* report);

// Replaces `out` with the UTF-8 bytes of `text`.
void EncodeUtf8(std::wstring_view text, std::string& out);

// Whether `format`'s encoding can hold every character of `text`.
bool CanEncode(std::wstring_view text, const TextFormat& format);

// Appends the bytes of `text` in `format` to `out`: its byte-order mark, its encoding, its line
// end for every "\n", "\r\n" and "\r" of the text. A character the encoding cannot hold is written
// as "?"; ask CanEncode first.
void EncodeText(std::wstring_view text, const TextFormat& format, std::string& out);
