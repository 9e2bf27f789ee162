// The split of the interpreter's output into the script's own lines and its value, and the
// driver program that produces the marks.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/nyquist/NyquistProtocol.h"

namespace {

using Stage = NyquistOutputFilter::Stage;

// The run's token, and the marks as the driver prints them with it.
#define TOKEN "4f0c2a9e"
// Every mark is framed by 0x01 bytes. The begin mark has no token and ends in a newline, while the
// value, error and end marks embed TOKEN, and a mark without exactly this token counts as script
// output.
#define M_BEGIN "\x01sonavel:begin\x01\n"
#define M_VALUE "\x01sonavel:value:" TOKEN "\x01"
#define M_ERROR "\x01sonavel:error:" TOKEN "\x01"
#define M_END "\x01sonavel:end:" TOKEN "\x01"

// One stream and what the filter must report after Finish. lastChatter is the last non-empty line
// written before the begin mark, so in the first case the blank line and the "> " after the
// loading line leave it unchanged.
struct FilterCase {
    const char* name;
    std::string stream;  // everything the interpreter writes
    std::string output;  // what the script printed
    // Starting until the begin mark, Running after it, and Done once the end mark is read; a
    // stream cut short stays at the stage it reached.
    Stage stage;
    bool failed;
    std::string value;
    std::string lastChatter;
};

// gtest calls this overload to print a failing parameter, so a failure shows the case's name
// rather than its raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case runs twice, as one chunk and one byte at a time, so every mark, prompt and line is
// also seen split at each of its bytes.
const FilterCase kCases[] = {
    {"banner, prompt and printed value are dropped",
     "XLISP version 2.0\n; loading \"init.lsp\"\n\n> " M_BEGIN "hello\nworld\n" M_VALUE "42" M_END
     "\nNIL\n> ",
     "hello\nworld\n", Stage::Done, false, "42", "; loading \"init.lsp\""},
    {"unterminated last line comes before the value", "> " M_BEGIN "abc" M_VALUE "\"x\"" M_END "\n",
     "abc", Stage::Done, false, "\"x\"", ""},
    {"value over several lines", M_BEGIN M_VALUE "(1\n2)" M_END "\n", "", Stage::Done, false,
     "(1\n2)", ""},
    {"script error", M_BEGIN "1\nerror: unbound variable - X\n" M_ERROR M_END "\n",
     "1\nerror: unbound variable - X\n", Stage::Done, true, "", ""},
    {"interpreter quits before the script", "banner\nstdbuf: failed to run command 'x'\n", "",
     Stage::Starting, false, "", "stdbuf: failed to run command 'x'"},
    {"killed in the middle of a line", M_BEGIN "one\ntw", "one\ntw", Stage::Running, false, "", ""},
    {"a break loop's prompt at the end is dropped", M_BEGIN "break: x\n1> ", "break: x\n",
     Stage::Running, false, "", ""},
    {"a stray 0x01 in the script's output is output", M_BEGIN "\x01odd\n" M_VALUE "T" M_END "\n",
     "\x01odd\n", Stage::Done, false, "T", ""},
    {"bytes pass unchanged", M_BEGIN "\xC3\xA9\r\n\xE9\n" M_VALUE "\"\xC3\xBC\"" M_END "\n",
     "\xC3\xA9\r\n\xE9\n", Stage::Done, false, "\"\xC3\xBC\"", ""},
    {"marks without the run's token are output",
     M_BEGIN "a\x01sonavel:value\x01"
             "b\x01sonavel:end\x01\n"
             "\x01sonavel:error:00000000\x01\x01sonavel:value:" TOKEN "x\x01\n" M_VALUE "T" M_END
             "\n",
     "a\x01sonavel:value\x01"
     "b\x01sonavel:end\x01\n"
     "\x01sonavel:error:00000000\x01\x01sonavel:value:" TOKEN "x\x01\n",
     Stage::Done, false, "T", ""},
    {"a forged end inside the value does not end it",
     M_BEGIN M_VALUE "\"\x01sonavel:end:x\x01\"" M_END "\n", "", Stage::Done, false,
     "\"\x01sonavel:end:x\x01\"", ""},
    {"the start of a mark cut by the end is output", M_BEGIN "x\x01sonavel:val", "x\x01sonavel:val",
     Stage::Running, false, "", ""},
    {"a number that is no prompt is output", M_BEGIN "12", "12", Stage::Running, false, "", ""},
    {"a prompt before the value is output", M_BEGIN "1> " M_VALUE "T" M_END "\n", "1> ",
     Stage::Done, false, "T", ""},
};

class OutputFilterTest : public ::testing::TestWithParam<FilterCase> {};

// Feed appends to out across calls, and Finish releases what the filter was still holding back,
// such as the cut mark prefix or the lone "12" that could have begun a prompt.
void Check(const FilterCase& c, const std::vector<std::string>& chunks) {
    NyquistOutputFilter filter(TOKEN);
    std::string out;
    for (const std::string& chunk : chunks) {
        filter.Feed(chunk.data(), chunk.size(), out);
    }
    filter.Finish(out);
    EXPECT_EQ(out, c.output);
    EXPECT_EQ(filter.GetStage(), c.stage);
    EXPECT_EQ(filter.ScriptFailed(), c.failed);
    EXPECT_EQ(filter.GetValue(), c.value);
    EXPECT_EQ(filter.GetLastChatter(), c.lastChatter);
}

TEST_P(OutputFilterTest, WholeStream) {
    Check(GetParam(), {GetParam().stream});
}

TEST_P(OutputFilterTest, OneByteAtATime) {
    std::vector<std::string> bytes;
    for (const char c : GetParam().stream) {
        bytes.emplace_back(1, c);
    }
    Check(GetParam(), bytes);
}

// gtest accepts only letters, digits and underscores in test names, so every other character of a
// case name becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFilterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Script text goes out as soon as it arrives, not a line at a time, while the "> " before the
// begin mark is still dropped.
TEST(OutputFilterTest, TextArrivesAsItIsPrintedEvenWithoutANewline) {
    NyquistOutputFilter filter(TOKEN);
    std::string out;
    const std::string start = "> " M_BEGIN "first\nsec";
    filter.Feed(start.data(), start.size(), out);
    EXPECT_EQ(out, "first\nsec");
    const auto feed = [&](const std::string& text) { filter.Feed(text.data(), text.size(), out); };
    feed("ond\nxxx");
    EXPECT_EQ(out, "first\nsecond\nxxx");
    // Only what may begin a mark waits for the bytes after it.
    feed("y\x01sonav");
    EXPECT_EQ(out, "first\nsecond\nxxxy");
    // After "elo" the held bytes can no longer become a mark, so they go out unchanged together
    // with the new ones.
    feed("elo");
    EXPECT_EQ(out, "first\nsecond\nxxxy\x01sonavelo");
    EXPECT_EQ(filter.GetStage(), Stage::Running);
}

// The whole 100000-byte error line reaches out: 7 + 100000 + 1 = 100008 bytes, which is the stream
// less both marks. GetLastLine keeps at most its first 4096 bytes.
TEST(OutputFilterTest, TheLastLineIsKeptShort) {
    NyquistOutputFilter filter(TOKEN);
    std::string out;
    const std::string start = M_BEGIN "error: " + std::string(100000, 'x') + "\n" M_ERROR;
    filter.Feed(start.data(), start.size(), out);
    EXPECT_EQ(out.size(), start.size() - std::strlen(M_BEGIN M_ERROR));
    // An error mark already sets ScriptFailed, with no end mark yet.
    EXPECT_TRUE(filter.ScriptFailed());
    EXPECT_LE(filter.GetLastLine().size(), 4096u);
    EXPECT_EQ(filter.GetLastLine().compare(0, 8, "error: x"), 0);
}

// A value that never ends (a circular list, printed) must not fill the host's memory; a long
// one that does end keeps its beginning, cut between characters, and says it was cut.
TEST(OutputFilterTest, AHugeValueIsKeptShort) {
    NyquistOutputFilter filter(TOKEN);
    std::string out;
    const std::string start = M_BEGIN M_VALUE "(";
    filter.Feed(start.data(), start.size(), out);
    // Each chunk is 4097 bytes, so 2000 of them carry about 8.2 MB, far beyond the 1048576-byte
    // cap.
    const std::string chunk = std::string(4095, 'x') + "\xC3\xA9";  // 4 KB, ending in a character
    for (int i = 0; i < 2000; ++i) {
        filter.Feed(chunk.data(), chunk.size(), out);
        // This is checked after every chunk, so the value stays bounded all the while it grows,
        // with 64 bytes of slack over the cap.
        ASSERT_LE(filter.GetValue().size(), (1u << 20) + 64) << i;
    }
    const std::string end = M_END "\n> ";
    // The end mark split between two reads is still found.
    filter.Feed(end.data(), 5, out);
    filter.Feed(end.data() + 5, end.size() - 5, out);
    ASSERT_EQ(filter.GetStage(), Stage::Done);
    // Neither the value's bytes nor the "\n> " after the end mark reach the script output.
    EXPECT_EQ(out, "");
    const std::string& value = filter.GetValue();
    EXPECT_EQ(value.compare(0, 6, "(xxxxx"), 0);
    EXPECT_EQ(value.substr(value.size() - 3), "\xE2\x80\xA6");
    // A cut value is at most the 1048576-byte cap plus the three bytes that mark the cut. It is
    // also above 1000000 bytes, so the cut falls near the cap.
    EXPECT_LE(value.size(), (1u << 20) + 3);
    EXPECT_GT(value.size(), 1000000u);
    // Whole characters only, before the ellipsis.
    const unsigned char last = static_cast<unsigned char>(value[value.size() - 4]);
    EXPECT_TRUE(last == 'x' || last == 0xA9) << int(last);
}

TEST(NyquistDriverTest, NamesTheScriptAsALispStringAndNeverSpellsAMarkOrTheToken) {
    const std::string driver = MakeNyquistDriver("/tmp/a \"q\" \\b.ny", TOKEN);
    // Each quote in the path becomes \" and each backslash \\, so /tmp/a "q" \b.ny appears as the
    // Lisp string "/tmp/a \"q\" \\b.ny".
    EXPECT_NE(driver.find("(open \"/tmp/a \\\"q\\\" \\\\b.ny\")"), std::string::npos) << driver;
    // The driver text holds no 0x01 byte and no token, so nothing the interpreter echoes of it can
    // match a mark.
    EXPECT_EQ(driver.find('\x01'), std::string::npos);
    EXPECT_EQ(driver.find(TOKEN), std::string::npos);
    // Echo off first; the last line is complete, or the interpreter would never read it.
    EXPECT_EQ(driver.front(), '\x06');
    EXPECT_EQ(driver.back(), '\n');
}

// Two calls to NewToken give different tokens, each at least 32 lowercase hexadecimal digits long.
TEST(NyquistDriverTest, EveryRunHasATokenOfItsOwn) {
    const std::string a = nyquistmarks::NewToken();
    const std::string b = nyquistmarks::NewToken();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
