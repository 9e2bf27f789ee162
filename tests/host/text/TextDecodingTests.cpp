// The one decoder of bytes into text: files, the output view and the runner all read bytes
// through it, and files are written back through its encoder.
#include <string>

#include <gtest/gtest.h>

#include "host/text/TextDecoding.h"

namespace {

// Encodes with the default format, which the LF file case shows to be UTF-8 with LF ends and no
// BOM, so decoded text can be compared as UTF-8 bytes.
std::string Utf8(const std::wstring& text) {
    std::string out;
    EncodeText(text, TextFormat(), out);
    return out;
}

// Each byte that can't start or continue a valid sequence becomes the character with the same
// number and counts as one replaced byte: the cut sequence a\xE2\x82 gives a, U+00E2 and U+0082,
// with a count of 2. A CESU-8 surrogate pair is joined into one character but still counts all six
// bytes, and a NUL is kept visible without being counted.
TEST(TextDecoding, BytesAndTheTextTheyGive) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string text;  // UTF-8 of the decoded text
        size_t replaced;
    };
    const Case cases[] = {
        {"ASCII", "(print 1)", "(print 1)", 0},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", 0},
        {"a stray byte beside UTF-8", "\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9", 1},
        {"a cut sequence", "a\xE2\x82", "a\xC3\xA2\xC2\x82", 2},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", 2},
        {"a lone surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", 3},
        {"a surrogate pair (CESU-8)", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80", 6},
        {"a high surrogate before a non-surrogate", "\xED\xA0\xBD\xE2\x82\xAC",
         "\xC3\xAD\xC2\xA0\xC2\xBD\xE2\x82\xAC", 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80", 4},
        {"F5 and FF", "\xF5\xFF", "\xC3\xB5\xC3\xBF", 2},
        {"a continuation byte alone", "\x80", "\xC2\x80", 1},
        {"a NUL byte is shown by its symbol", std::string("a\0b", 3),
         "a\xE2\x90\x80"
         "b",
         0},
        {"nothing", "", "", 0},
    };
    for (const Case& c : cases) {
        std::wstring text;
        EXPECT_EQ(c.replaced, DecodeUtf8(c.bytes.data(), c.bytes.size(), text)) << c.label;
        EXPECT_EQ(c.text, Utf8(text)) << c.label;
        // No element of the decoded text is a surrogate, even for the lone-surrogate and CESU-8
        // inputs.
        for (const wchar_t ch : text) {
            EXPECT_FALSE(ch >= 0xD800 && ch <= 0xDFFF) << c.label << ": a surrogate";
        }
    }
}

// A whole file: how it was stored, and the bytes that encoding its text in that format gives
// back (the file's own, unless said otherwise).
TEST(TextDecoding, FilesKeepTheirFormat) {
    // back is null where encoding the decoded text in the reported format gives back exactly the
    // file's bytes.
    struct Case {
        const char* label;
        std::string bytes;
        std::string text;  // UTF-8, "\n" line ends
        TextFormat format;
        size_t replaced;
        bool mixed;
        const char* back;  // nullptr: the bytes themselves
    };
    // lf is value-initialized, and the first case shows this means UTF-8, no BOM and LF line ends.
    const TextFormat lf{}, crlf{TextEncoding::Utf8, false, LineEnd::CRLF},
        cr{TextEncoding::Utf8, false, LineEnd::CR}, bom{TextEncoding::Utf8, true, LineEnd::LF},
        latin1{TextEncoding::Latin1, false, LineEnd::LF},
        latin1Crlf{TextEncoding::Latin1, false, LineEnd::CRLF},
        utf16le{TextEncoding::Utf16LE, true, LineEnd::LF},
        utf16be{TextEncoding::Utf16BE, true, LineEnd::CRLF},
        utf32le{TextEncoding::Utf32LE, true, LineEnd::LF};
    // The line end seen most often becomes the file's. A tie between CRLF and LF keeps LF, a tie
    // between CRLF and CR keeps CRLF, and a CR right before a CRLF counts as an end of its own. In
    // the first mixed case, two CRLF, one LF and one CR pick CRLF, and writing back turns every
    // end into CRLF.
    const Case cases[] = {
        {"LF", "a\nb\n", "a\nb\n", lf, 0, false, nullptr},
        {"CRLF", "a\r\nb\r\n", "a\nb\n", crlf, 0, false, nullptr},
        {"CR", "a\rb\r", "a\nb\n", cr, 0, false, nullptr},
        {"mixed, CRLF most", "a\r\nb\r\nc\nd\r", "a\nb\nc\nd\n", crlf, 0, true,
         "a\r\nb\r\nc\r\nd\r\n"},
        {"mixed, a tie keeps LF", "a\r\nb\n", "a\nb\n", lf, 0, true, "a\nb\n"},
        {"CR before CRLF is two ends; a tie of CRLF and CR keeps CRLF", "a\r\r\nb", "a\n\nb", crlf,
         0, true, "a\r\n\r\nb"},
        {"no line end", "abc", "abc", lf, 0, false, nullptr},
        {"UTF-8 BOM", "\xEF\xBB\xBF\xC3\xA9\n", "\xC3\xA9\n", bom, 0, false, nullptr},
        {"BOM only", "\xEF\xBB\xBF", "", bom, 0, false, nullptr},
        {"Latin-1", "caf\xE9\r\n", "caf\xC3\xA9\n", latin1Crlf, 0, false, nullptr},
        {"Latin-1 with one UTF-8 look-alike", "\xE9t\xE9 \xC3\xA9",
         "\xC3\xA9t\xC3\xA9 \xC3\x83\xC2\xA9", latin1, 0, false, nullptr},
        {"UTF-8 with one stray byte", "\xC3\xA9 \xE9", "\xC3\xA9 \xC3\xA9", lf, 1, false,
         "\xC3\xA9 \xC3\xA9"},
        {"CESU-8 only", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80", lf, 6, false,
         "\xF0\x9F\x98\x80"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\n\0\x3C\xD8\xB5\xDF",
                     10),
         "a\n\xF0\x9F\x8E\xB5", utf16le, 0, false, nullptr},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\r\0\n", 8), "a\n", utf16be, 0, false, nullptr},
        {"UTF-32 LE",
         std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         "a", utf32le, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodeReport report;
        const std::wstring text = DecodeText(c.bytes.data(), c.bytes.size(), &report);
        EXPECT_EQ(c.text, Utf8(text));
        // The three fields are printed by hand so that a mismatch shows which part of the format
        // differs.
        EXPECT_TRUE(c.format == report.format)
            << int(report.format.encoding) << " " << report.format.byteOrderMark << " "
            << int(report.format.lineEnd);
        EXPECT_EQ(c.replaced, report.replacedBytes);
        EXPECT_EQ(c.mixed, report.mixedLineEnds);
        // None of these files holds a NUL or fails to decode; those two flags are covered by the
        // next test.
        EXPECT_FALSE(report.holdsNul);
        EXPECT_FALSE(report.undecodable);
        std::string back;
        EncodeText(text, report.format, back);
        // Where UTF-8 needed replacements, back differs from the file: encoding writes the
        // replacement characters out as UTF-8, so the stray byte and the CESU-8 pair are not
        // restored.
        EXPECT_EQ(c.back ? std::string(c.back) : c.bytes, back);
    }
}

// holdsNul is set for a NUL in each of three differently encoded inputs. undecodable is set for
// three inputs whose byte order mark announces UTF-16 or UTF-32 but whose units don't form valid
// text.
TEST(TextDecoding, WhatNoEditorCanHold) {
    DecodeReport report;
    for (const std::string& nul : {std::string("a\0b", 3), std::string("\xE9\0", 2),
                                   std::string("\xFF\xFE"
                                               "a\0\0\0",
                                               6)}) {
        DecodeText(nul.data(), nul.size(), &report);
        EXPECT_TRUE(report.holdsNul) << nul.size();
    }
    for (const std::string& broken :
         {std::string("\xFF\xFE\x3C\xD8"
                      "a\0",
                      6),
          std::string("\xFE\xFF\0", 3), std::string("\xFF\xFE\0\0\0\xD8\0\0", 8)}) {
        DecodeText(broken.data(), broken.size(), &report);
        EXPECT_TRUE(report.undecodable) << broken.size();
    }
}

// Whatever ends the pasted text carries, whether CRLF, CR or LF, encoding writes every one of them
// in the file's own style.
TEST(TextDecoding, PastedLineEndsAreWrittenTheFilesWay) {
    const std::wstring pasted = L"a\r\nb\rc\n";
    const struct {
        LineEnd end;
        const char* bytes;
    } cases[] = {
        {LineEnd::LF, "a\nb\nc\n"}, {LineEnd::CRLF, "a\r\nb\r\nc\r\n"}, {LineEnd::CR, "a\rb\rc\r"}};
    for (const auto& c : cases) {
        std::string out;
        EncodeText(pasted, TextFormat{TextEncoding::Utf8, false, c.end}, out);
        EXPECT_EQ(c.bytes, out);
    }
}

// Latin-1 can encode only characters up to U+00FF, so U+20AC is refused there but accepted by the
// default UTF-8 format.
TEST(TextDecoding, Latin1HoldsOnlyItsOwnCharacters) {
    const TextFormat latin1{TextEncoding::Latin1, false, LineEnd::LF};
    EXPECT_TRUE(CanEncode(L"caf\u00E9 \u00FF", latin1));
    EXPECT_FALSE(CanEncode(L"\u20AC", latin1));
    EXPECT_TRUE(CanEncode(L"\u20AC", TextFormat()));
}

}  // namespace
