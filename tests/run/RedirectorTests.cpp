// NyqRedirector: what reaches the output view, and when, for what is written to std::cout.
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editor/NyqTextCtrl.h"
#include "run/NyqRedirector.h"
#include "tests/support/WxTest.h"

namespace {

// An output view that remembers each append it was given.
class RecordingView : public NyqTextCtrl {
  public:
    explicit RecordingView(wxWindow* parent)
        : NyqTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                      wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP) {}
    // Each piece is recorded before it is handed on, so appends keeps the split the redirector
    // chose, in order, while the base class builds the view's text; a case can then tell one
    // append of "a\nb\n" from two appends.
    void AppendText(const wxString& text) override {
        appends.push_back(text);
        NyqTextCtrl::AppendText(text);
    }
    std::vector<wxString> appends;
};

// Puts std::cout's buffer back whatever a test does.
class CoutGuard {
  public:
    // Takes std::cout's buffer when the guard is made and puts it back in the destructor, so an
    // assertion that leaves a test early cannot leave std::cout writing to a redirector or a
    // stream that is gone.
    CoutGuard() : mSaved(std::cout.rdbuf()) {}
    ~CoutGuard() { std::cout.rdbuf(mSaved); }

  private:
    std::streambuf* mSaved;
};

// A write equal to this text is never printed: the test flushes std::cout at that point instead,
// so a case can place flushes between writes.
const std::string kFlush = "<flush>";

struct RedirectCase {
    const char* name;
    std::vector<std::string> writes;        // to std::cout, in order; kFlush flushes it
    // Appends seen while the redirector lives show what is passed on during the run; atEnd holds
    // what the redirector kept back until its destructor.
    std::vector<const char*> whileRunning;  // appends before destruction (UTF-8)
    std::vector<const char*> atEnd;         // appends made by the destructor (UTF-8)
};

void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}

// Read in order, the cases say that a line feed sends a whole line at once, and a flush sends a
// partial line but holds back the bytes of a character it cut and a carriage return it ends on. A
// line that is not valid UTF-8 has its stray bytes taken as Latin-1, line by line.
const RedirectCase kCases[] = {
    {"two lines, two appends", {"a\n", "b\n"}, {"a\n", "b\n"}, {}},
    {"two lines in one write, one append", {"a\nb\n"}, {"a\nb\n"}, {}},
    {"unflushed partial line waits for the end", {"abc"}, {}, {"abc"}},
    {"flush shows a partial line", {"ab", kFlush}, {"ab"}, {}},
    {"partial line then its newline", {"ab", kFlush, "c\n", "d"}, {"ab", "c\n"}, {"d"}},
    {"lines and a partial one", {"a\nb", kFlush, "\n"}, {"a\n", "b", "\n"}, {}},
    {"a character cut by a flush waits for its other bytes",
     {"a\xC3", kFlush, "\xA9\xE2\x82", kFlush, "\xAC\n"},
     {"a", "\xC3\xA9", "\xE2\x82\xAC\n"},
     {}},
    {"nothing written, nothing appended", {}, {}, {}},
    {"empty line", {"\n"}, {"\n"}, {}},
    {"lone byte E9 is e acute", {"\xE9\n"}, {"\xC3\xA9\n"}, {}},
    {"byte FF is y diaeresis, not end of file", {"\xFF\n"}, {"\xC3\xBF\n"}, {}},
    {"valid UTF-8 line",
     {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x8E\xB5\n"},
     {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x8E\xB5\n"},
     {}},
    {"UTF-8 and a stray byte: the UTF-8 stays, the stray byte is Latin-1",
     {"\xC3\xA9 \xE9\n"},
     {"\xC3\xA9 \xC3\xA9\n"},
     {}},
    {"each line decoded on its own", {"\xE9\n\xC3\xA9\n"}, {"\xC3\xA9\n\xC3\xA9\n"}, {}},
    {"overlong form is not UTF-8", {"\xC0\xAF\n"}, {"\xC3\x80\xC2\xAF\n"}, {}},
    {"surrogate is not UTF-8", {"\xED\xA0\x80\n"}, {"\xC3\xAD\xC2\xA0\xC2\x80\n"}, {}},
    {"sequence cut by the end", {"\xE2\x82"}, {}, {"\xC3\xA2\xC2\x82"}},
    // A line is what ends with a line feed (OutputLog): a carriage return before one is part of
    // the line end even when a flush comes between them, and one at the very end shows as a mark.
    {"a return and a line feed cut by a flush", {"a\r", kFlush, "\n"}, {"a", "\n"}, {}},
    {"a return at the end shows when the run ends", {"a\r"}, {}, {"a", "\xE2\x90\x8D"}},
};

class RedirectorTest : public WxTest, public ::testing::WithParamInterface<RedirectCase> {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "Output");
        mView = new RecordingView(mFrame);
    }
    wxFrame* mFrame = nullptr;
    RecordingView* mView = nullptr;
};

// Expected pieces are written as UTF-8 byte strings; decoding them here makes them comparable with
// the wxStrings the view received.
std::vector<wxString> Decoded(const std::vector<const char*>& texts) {
    std::vector<wxString> decoded;
    for (const char* text : texts) {
        decoded.push_back(wxString::FromUTF8(text));
    }
    return decoded;
}

TEST_P(RedirectorTest, AppendsWhatIsWrittenAsItIsWritten) {
    const RedirectCase& c = GetParam();
    // Declared before the redirector's block, so std::cout is put back only after the redirector's
    // destructor has run and made its last appends.
    CoutGuard guard;
    std::vector<wxString> beforeEnd;
    {
        NyqRedirector redirector(mView);
        for (const std::string& write : c.writes) {
            if (write == kFlush) {
                std::cout.flush();
            } else {
                std::cout << write;
            }
        }
        // Copied while the redirector still lives: anything its destructor appends lands in
        // mView->appends only after this copy, which is how whileRunning and atEnd are told apart.
        beforeEnd = mView->appends;
    }
    EXPECT_EQ(beforeEnd, Decoded(c.whileRunning));
    std::vector<wxString> all = Decoded(c.whileRunning);
    for (const wxString& text : Decoded(c.atEnd)) {
        all.push_back(text);
    }
    EXPECT_EQ(mView->appends, all);
    wxString text;
    for (const wxString& piece : all) {
        text += piece;
    }
    EXPECT_EQ(mView->GetValue(), text);
}

// gtest takes only letters, digits and underscores in a parameter name, so every other character
// of the case's name becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RedirectCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

class RedirectorRestoreTest : public WxTest {};

TEST_F(RedirectorRestoreTest, NestedRedirectorsRestoreEachOtherAndTheOriginal) {
    CoutGuard guard;
    std::stringstream original;
    // What neither redirector catches lands in this stream, so the test can read it at the end.
    std::cout.rdbuf(original.rdbuf());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Output");
    auto* outer = new RecordingView(frame);
    auto* inner = new RecordingView(frame);
    outer->AppendText("earlier text\n");
    // The earlier text stays in the view and the redirector appends after it, as the value check
    // at the end shows, while appends starts empty.
    outer->appends.clear();
    {
        NyqRedirector first(outer);
        std::cout << "one\n";
        {
            NyqRedirector second(inner);
            std::cout << "two\n"
                      << "half";
        }
        std::cout << "three\n";
    }
    std::cout << "after\n";
    EXPECT_EQ(outer->appends, (std::vector<wxString>{"one\n", "three\n"}));
    EXPECT_EQ(inner->appends, (std::vector<wxString>{"two\n", "half"}));
    EXPECT_EQ(outer->GetValue(), "earlier text\none\nthree\n");
    // Once the outer redirector is gone, writes reach the buffer it found when it was made.
    EXPECT_EQ(original.str(), "after\n");
}

}  // namespace
