// The split of the interpreter's output into the script's own lines and its value, and the
// driver program that produces the marks.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NyquistProtocol.h"

namespace {

using Stage = NyquistOutputFilter::Stage;

// Each mark is framed by 0x01 bytes and carries no token; only the begin mark ends in a newline.
#define M_BEGIN "\x01sonavel:begin\x01\n"
#define M_VALUE "\x01sonavel:value\x01"
#define M_ERROR "\x01sonavel:error\x01"
#define M_END "\x01sonavel:end\x01"

// The stream and what the filter must report after Finish. lastChatter is the last non-empty line
// before the begin mark, leaving aside the prompt and blank lines.
struct FilterCase {
    const char* name;
    std::string stream;  // everything the interpreter writes
    std::string output;  // what the script printed
    Stage stage;
    bool failed;
    std::string value;
    std::string lastChatter;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case runs as one chunk and again one byte at a time, so each mark is also seen split at
// every byte.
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
};

class OutputFilterTest : public ::testing::TestWithParam<FilterCase> {};

// Output accumulates in out across Feed calls, and Finish hands over what was held back, such as
// the unterminated "tw" of the killed run.
void Check(const FilterCase& c, const std::vector<std::string>& chunks) {
    NyquistOutputFilter filter;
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

// A single chunk holding the whole stream.
TEST_P(OutputFilterTest, WholeStream) {
    Check(GetParam(), {GetParam().stream});
}

// One-byte chunks, so every mark and every line arrives split.
TEST_P(OutputFilterTest, OneByteAtATime) {
    std::vector<std::string> bytes;
    for (const char c : GetParam().stream) {
        bytes.emplace_back(1, c);
    }
    Check(GetParam(), bytes);
}

// gtest test names allow only letters, digits and underscores, so every other character of a case
// name becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFilterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast keeps isalnum defined for bytes above 0x7F.
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Output is released a line at a time: "sec" waits until "ond\n" completes it, and the "> " before
// the begin mark never appears.
TEST(OutputFilterTest, LinesArriveAsTheyComplete) {
    NyquistOutputFilter filter;
    std::string out;
    const std::string start = "> " M_BEGIN "first\nsec";
    filter.Feed(start.data(), start.size(), out);
    EXPECT_EQ(out, "first\n");
    filter.Feed("ond\n", 4, out);
    EXPECT_EQ(out, "first\nsecond\n");
}

// Quotes and backslashes in the path are escaped as in a Lisp string. The driver text holds no
// 0x01 byte, so nothing the interpreter echoes of it can form a mark.
TEST(NyquistDriverTest, NamesTheScriptAsALispStringAndNeverSpellsAMark) {
    const std::string driver = MakeNyquistDriver("/tmp/a \"q\" \\b.ny");
    EXPECT_NE(driver.find("(open \"/tmp/a \\\"q\\\" \\\\b.ny\")"), std::string::npos) << driver;
    EXPECT_EQ(driver.find('\x01'), std::string::npos);
    // Echo off first; the last line is complete, or the interpreter would never read it.
    EXPECT_EQ(driver.front(), '\x06');
    EXPECT_EQ(driver.back(), '\n');
}

}  // namespace
