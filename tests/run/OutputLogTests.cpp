// The output view keeps only its latest lines: long lines go on in the next line of the view,
// the oldest lines go in chunks, and the first line says how many went.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "editor/NyqTextCtrl.h"
#include "run/OutputLog.h"
#include "tests/support/WxTest.h"

namespace {

wxString Lines(int from, int to) {  // "L<from>\n" ... "L<to - 1>\n"
    wxString text;
    for (int i = from; i < to; ++i) {
        text += wxString::Format("L%d\n", i);
    }
    return text;
}

std::vector<wxString> EachLine(int from, int to) {
    std::vector<wxString> lines;
    for (int i = from; i < to; ++i) {
        lines.push_back(wxString::Format("L%d\n", i));
    }
    return lines;
}

struct LogCase {
    const char* name;
    OutputLimits limits;
    wxString before;                // the view's text before the run
    long droppedBefore;             // the count kept by the view's owner
    std::vector<wxString> appends;  // in order
    wxString text;                  // the view's text afterwards
    long dropped;                   // the count afterwards
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

const OutputLimits kSmall{20, 8, 100000};

const wxString kReturn(OutputLog::kShownReturn);
const wxString kParagraph(OutputLog::kShownParagraph);

wxString Repeat(const wxString& piece, int times) {
    wxString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// "L<i>" CR "<i>" LF for i in [from, to): one printed line each, which GTK alone would take for
// two.
std::vector<wxString> ReturnLines(int from, int to) {
    std::vector<wxString> lines;
    for (int i = from; i < to; ++i) {
        lines.push_back(wxString::Format("L%d\r%d\n", i, i));
    }
    return lines;
}

wxString ShownReturnLines(int from, int to) {
    wxString text;
    for (const wxString& line : ReturnLines(from, to)) {
        text += line.BeforeFirst('\r') + kReturn + line.AfterFirst('\r');
    }
    return text;
}

const LogCase kCases[] = {
    {"under the limits nothing goes", kSmall, "earlier\n", 0, {"a\n", "b"}, "earlier\na\nb", 0},
    // A long line's breaks are carriage returns: the view shows them as line breaks, and the
    // text tells them from the line ends.
    {"a line over the cap goes on in the next lines of the view",
     kSmall,
     "",
     0,
     {"abcdefghijklmnopqrst\n"},
     "abcdefgh\rijklmnop\rqrst\n",
     0},
    {"the cap counts the line across appends and from the text before",
     kSmall,
     "abc",
     0,
     {"def", "ghijk", "\n"},
     "abcdefgh\rijk\n",
     0},
    {"a line exactly as long as the cap is not broken",
     kSmall,
     "",
     0,
     {"abcdefgh", "\n"},
     "abcdefgh\n",
     0},
    {"old lines go in a chunk, one line says how many", kSmall, "", 0, EachLine(0, 25),
     OutputLog::Notice(12) + "\n" + Lines(12, 25), 12},
    {"one big append drops its oldest lines at once",
     kSmall,
     "",
     0,
     {Lines(0, 25)},
     OutputLog::Notice(16) + "\n" + Lines(16, 25),
     16},
    {"the count goes on from the run before", kSmall, OutputLog::Notice(100) + "\n" + Lines(0, 17),
     100, EachLine(17, 20), OutputLog::Notice(111) + "\n" + Lines(11, 20), 111},
    {"a view cleared since counts afresh", kSmall, Lines(0, 18), 100, EachLine(18, 21),
     OutputLog::Notice(12) + "\n" + Lines(12, 21), 12},
    // What the script printed between two line feeds is one line, whatever it holds.
    {"a carriage return shows as a mark and breaks no line",
     kSmall,
     "",
     0,
     {"a\rb\n\rc\r\r\n"},
     "a" + kReturn + "b\n" + kReturn + "c" + kReturn + "\n",
     0},
    {"a return and a line feed end a line, also across appends",
     kSmall,
     "",
     0,
     {"a\r\nb\r", "\nc\r", "d\r", "", "\r"},
     "a\nb\nc" + kReturn + "d" + kReturn + kReturn,
     0},
    {"a paragraph separator breaks no line",
     kSmall,
     "",
     0,
     {L"a\u2029b\n"},
     "a" + kParagraph + "b\n",
     0},
    {"lines holding carriage returns are counted and cut as lines", kSmall, "", 0,
     ReturnLines(0, 25), OutputLog::Notice(12) + "\n" + ShownReturnLines(12, 25), 12},
    // A cut that falls inside a long line: the line goes whole when the view could keep it
    // alone, and keeps its end when it could not.
    {"a long line in the way of a cut goes whole",
     OutputLimits{20, 4, 100000},
     "",
     0,
     {Lines(0, 11), "aaaaaaaaaa\n", Lines(11, 20)},
     OutputLog::Notice(12) + "\n" + Lines(11, 20),
     12},
    {"a line longer than the view keeps loses only its start",
     OutputLimits{1000, 8, 200},
     "",
     0,
     {wxString('x', 7) + "\n", wxString('y', 200) + "\n"},
     OutputLog::Notice(2, true) + "\n" + Repeat(wxString('y', 8) + "\r", 4) + wxString('y', 8) +
         "\n",
     2},
    {"a line that never ends is bounded too",
     OutputLimits{10, 4, 100000},
     "",
     0,
     {wxString('x', 30), wxString('x', 30)},
     OutputLog::Notice(1, true) + "\n" + "xxxx\rxxxx\rxxxx\rxxxx\rxxxx",
     1},
    {"the end of a line kept from the run before is not counted again",
     OutputLimits{10, 4, 100000},
     OutputLog::Notice(1, true) + "\nxxxx\rxxxx\rxxxx\rxxxx\rxxxx",
     1,
     {"\n", Lines(0, 9)},
     OutputLog::Notice(6) + "\n" + Lines(5, 9),
     6},
};

class OutputLogTest : public WxTest, public ::testing::WithParamInterface<LogCase> {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        mFrame = new wxFrame(nullptr, wxID_ANY, "Output");
        mView = new NyqTextCtrl(mFrame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP);
        mFrame->Show();
    }
    wxFrame* mFrame = nullptr;
    NyqTextCtrl* mView = nullptr;
};

TEST_P(OutputLogTest, KeepsTheLatestLines) {
    const LogCase& c = GetParam();
    mView->ChangeValue(c.before);
    long dropped = c.droppedBefore;
    OutputLog log(mView, &dropped, c.limits);
    for (const wxString& text : c.appends) {
        log.Append(text);
    }
    log.Finish();
    Settle();
    EXPECT_EQ(mView->GetValue(), c.text);
    EXPECT_EQ(dropped, c.dropped);
    // The view's own count of its lines: carriage returns are breaks there too.
    wxString breaks = c.text;
    breaks.Replace("\r", "\n");
    EXPECT_EQ(mView->GetTextLineCount(), long(wxSplit(breaks, '\n', 0).size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputLogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(OutputLogTest, DropsComeInChunksAndTheSelectionStaysWithItsText) {
    OutputLimits limits;
    limits.maxLines = 1000;
    long dropped = 0;
    OutputLog log(mView, &dropped, limits);
    log.Append(Lines(0, 950));
    // The user selects a line near the end.
    const long from = mView->GetLineStart(940);
    mView->SetSelection(from, from + 4);
    ASSERT_EQ("L940", mView->GetStringSelection());
    int textEvents = 0;
    mView->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });
    std::vector<long> counts;
    int drops = 0;
    for (int i = 950; i < 5000; ++i) {
        const long before = dropped;
        log.Append(wxString::Format("L%d\n", i));
        drops += dropped != before ? 1 : 0;
        if (counts.empty() || counts.back() != dropped) {
            counts.push_back(dropped);
        }
    }
    // Each change by the program is one text event, and none marks the view modified (the
    // toolkit would take a whole copy of the text for every mark).
    EXPECT_EQ(textEvents, (5000 - 950) + drops);
    EXPECT_FALSE(mView->IsModified());
    // Every drop takes half the limit at once.
    ASSERT_GE(counts.size(), 3u);
    for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GE(counts[i] - counts[i - 1], 500) << i;
    }
    EXPECT_LE(mView->GetTextLineCount(), 1001);
    EXPECT_EQ(mView->GetLineText(0), OutputLog::Notice(dropped));
    EXPECT_EQ(mView->GetLineText(mView->GetTextLineCount() - 2), "L4999");
    Settle();
    // The selection went with its text until its text went; then it sits after the notice.
    long selFrom, selTo;
    mView->GetSelection(&selFrom, &selTo);
    EXPECT_EQ(selFrom, long(OutputLog::Notice(dropped).length()) + 1);
}

}  // namespace
