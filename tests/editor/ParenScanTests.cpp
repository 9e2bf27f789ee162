// The paren scan: a table of texts and the pairs they hold, and the piecewise scan against a
// plain transcription of the rules on random texts.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ParenScan.h"

namespace {

using Pairs = std::vector<std::pair<long, long>>;

Pairs PairsOf(const ParenMap& openToClose) {
    Pairs out;
    for (const ParenMap::Entry& e : openToClose) {
        out.emplace_back(e.key, e.value);
    }
    return out;
}

// The rules read literally, one index at a time: what the fast scan must agree with.
Pairs ReferenceScan(const std::wstring& t) {
    Pairs pairs;
    std::vector<long> stack;
    bool inString = false;
    bool inSymbol = false;  // a |symbol| name
    const long n = long(t.size());
    for (long i = 0; i < n; ++i) {
        const wchar_t c = t[i];
        // Comments are passed over whole below: here a backslash is in code, a string or a
        // symbol name.
        if (c == '\\') {
            ++i;
            continue;
        }
        if (inSymbol) {
            inSymbol = c != '|';
            continue;
        }
        if (c == '|' && !inString) {
            inSymbol = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (c == ';' && !inString) {
            while (i < n && t[i] != '\n') {
                ++i;
            }
        } else if (c == '#' && !inString && i + 1 < n && t[i + 1] == '|') {
            long depth = 1;
            wchar_t prev = 0;
            for (i = i + 1; i < n; ++i) {
                if (prev == '|' && t[i] == '#') {
                    prev = 0;
                    if (--depth == 0) {
                        break;
                    }
                } else if (prev == '#' && t[i] == '|') {
                    ++depth;
                    prev = 0;
                } else {
                    prev = t[i];
                }
            }
        } else if (c == '(' && !inString) {
            stack.push_back(i);
        } else if (c == ')' && !inString && !stack.empty()) {
            pairs.emplace_back(stack.back(), i);
            stack.pop_back();
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The pairs keyed by their close parens, in order.
Pairs Swapped(const Pairs& pairs) {
    Pairs out;
    for (const auto& [open, close] : pairs) {
        out.emplace_back(close, open);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct ScanCase {
    const wchar_t* what;
    std::wstring text;
    Pairs pairs;
};

class ParenScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParenScan, FindsThePairs) {
    const ScanCase& c = GetParam();
    ParenMap openToClose, closeToOpen;
    ScanParens(c.text, openToClose, closeToOpen);
    EXPECT_EQ(PairsOf(openToClose), c.pairs);
    // The second map holds the same pairs, keyed by the close paren.
    ASSERT_EQ(closeToOpen.size(), openToClose.size());
    for (const auto& [open, close] : c.pairs) {
        long value = -1;
        EXPECT_TRUE(closeToOpen.Find(close, &value));
        EXPECT_EQ(value, open);
        EXPECT_FALSE(openToClose.Find(close));
        EXPECT_FALSE(closeToOpen.Find(open));
    }
    EXPECT_EQ(ReferenceScan(c.text), c.pairs) << "the table disagrees with the rules";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParenScan,
    ::testing::Values(ScanCase{L"empty", L"", {}},
                      ScanCase{L"nested", L"(a (b) c)", {{0, 8}, {3, 5}}},
                      ScanCase{L"close paren inside a string", L"(\")\")", {{0, 4}}},
                      ScanCase{L"line comment ends at the line break", L"(;)\n)", {{0, 4}}},
                      ScanCase{
                          L"line comment on the last line hides the rest", L"()(a ;)", {{0, 1}}},
                      ScanCase{L"nested block comment", L"(#| #| (b) |# ) |#)", {{0, 18}}},
                      ScanCase{L"a backslash escapes a quote in a string", L"\"\\\"()\"", {}},
                      ScanCase{L"an escaped backslash does not", L"(\"\\\\\")", {{0, 5}}},
                      ScanCase{L"comment starters inside a string", L"\"; #|\"()", {{6, 7}}},
                      ScanCase{L"quote inside a line comment", L"; \"\n()", {{4, 5}}},
                      ScanCase{L"quote inside a block comment", L"#|\"|#()", {{5, 6}}},
                      ScanCase{L"character literal #\\( is no paren", L"(#\\()", {{0, 4}}},
                      ScanCase{L"character literal #\\\\ escapes nothing", L"(#\\\\)", {{0, 4}}},
                      ScanCase{L"an escaped paren in a symbol", L"(a\\(b)", {{0, 5}}},
                      ScanCase{L"a backslash in a line comment", L"; \\\n()", {{4, 5}}},
                      ScanCase{L"a backslash in a block comment", L"#| \\|#()", {{6, 7}}},
                      ScanCase{L"stray close parens are ignored", L")(a (b)))", {{1, 7}, {4, 6}}},
                      ScanCase{L"open parens left over stay out", L"((a) (b", {{1, 3}}},
                      ScanCase{L"#|# is a whole comment", L"#|#()", {{3, 4}}},
                      ScanCase{L"#|# closes before a later |#", L"(#|#)|#", {{0, 4}}},
                      ScanCase{L"an inner opener's | cannot close", L"(#| #|# |# ) |#)", {{0, 15}}},
                      ScanCase{L"unclosed block comment hides the rest", L"()(#| )", {{0, 1}}},
                      ScanCase{L"unclosed string hides the rest", L"()(\")", {{0, 1}}},
                      ScanCase{L"# without | is ordinary", L"#(a)#", {{1, 3}}},
                      ScanCase{L"## then | opens at the second #", L"(##|)|#)", {{0, 7}}},
                      ScanCase{L"parens in a |symbol| name", L"(a '|)(|)", {{0, 8}}},
                      ScanCase{L"a quote in a |symbol| name", L"(|\"|)(\")\")", {{0, 4}, {5, 9}}},
                      ScanCase{L"an escaped bar in a |symbol| name", L"(|\\|)|)", {{0, 6}}},
                      ScanCase{L"a bar in a string is no symbol", L"(\"|\")(|)", {{0, 4}}},
                      ScanCase{L"an unclosed |symbol| name hides the rest", L"()(|)", {{0, 1}}},
                      ScanCase{L"non-ASCII and non-BMP characters are one position each",
                               L"(\u00e9\U0001F600(\u4e2d))",
                               {{0, 6}, {3, 5}}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) {
        return "case" + std::to_string(info.index);
    });

// The control feeds the scan its text in two pieces that can split anything; random texts over
// the characters that matter, split at every kind of place, must give the reference's pairs.
// Long texts, with the characters that matter dense or sparse, put them at every place of the
// scan's blocks of bytes and let strings and comments run across blocks; characters far
// outside ASCII must never pass for one of them.
TEST(ParenScanPieces, AgreeWithTheRulesOnRandomTexts) {
    const std::wstring alphabet = L"()()\"\";#|#|\\\n a\u00e9\U0001F600";
    const std::wstring ordinary = L"ab 1\t\u00a8\u00a9\u00bb\u01a8\u2029\U0001F628";
    std::mt19937 rng(20240611);
    ParenScanner scanner;
    ParenMap openToClose, closeToOpen;
    for (int round = 0; round < 9000; ++round) {
        // Every kind, dense and short; one in six, long; one in forty, longer.
        const int kind = round % 3;
        const size_t length = rng() % (kind == 0 ? 40 : kind == 1 ? 400 : 1200);
        const unsigned oneIn = kind == 0 ? 1 : kind == 1 ? 6 : 40;
        std::wstring text(length, L' ');
        for (wchar_t& c : text) {
            c = rng() % oneIn == 0 ? alphabet[rng() % alphabet.size()]
                                   : ordinary[rng() % ordinary.size()];
        }
        const Pairs expected = ReferenceScan(text);
        const size_t cut1 = text.empty() ? 0 : rng() % (text.size() + 1);
        const size_t cut2 = cut1 + (text.size() == cut1 ? 0 : rng() % (text.size() - cut1 + 1));
        std::string bytes(text.size(), '\0');
        std::transform(text.begin(), text.end(), bytes.begin(), ScanByte);
        scanner.Begin(openToClose, closeToOpen);
        scanner.Feed(bytes.data(), cut1);
        scanner.Feed(bytes.data() + cut1, cut2 - cut1);
        scanner.Feed(bytes.data() + cut2, bytes.size() - cut2);
        scanner.End();
        ASSERT_EQ(PairsOf(openToClose), expected)
            << "text: " << std::string(text.begin(), text.end());
        ASSERT_EQ(PairsOf(closeToOpen), Swapped(expected));
        // The same text given as characters, in one piece.
        ParenMap o2, c2;
        ScanParens(text, o2, c2);
        ASSERT_EQ(PairsOf(o2), expected);
    }
}

}  // namespace
