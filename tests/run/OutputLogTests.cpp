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

const LogCase kCases[] = {
    {"under the limits nothing goes", kSmall, "earlier\n", 0, {"a\n", "b"}, "earlier\na\nb", 0},
    {"a line over the cap goes on in the next lines of the view",
     kSmall,
     "",
     0,
     {"abcdefghijklmnopqrst\n"},
     "abcdefgh\nijklmnop\nqrst\n",
     0},
    {"the cap counts the line across appends and from the text before",
     kSmall,
     "abc",
     0,
     {"def", "ghijk", "\n"},
     "abcdefgh\nijk\n",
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
    {"too many characters drop lines too",
     OutputLimits{1000, 8, 100},
     "",
     0,
     {wxString('x', 7) + "\n", wxString('y', 200) + "\n"},
     OutputLog::Notice(24) + "\n" + "yyyyyyyy\nyyyyyyyy\n",
     24},
    {"a line that never ends is bounded too",
     OutputLimits{10, 4, 100000},
     "",
     0,
     {wxString('x', 30), wxString('x', 30)},
     OutputLog::Notice(10) + "\n" + "xxxx\nxxxx\nxxxx\nxxxx\nxxxx",
     10},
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
    Settle();
    EXPECT_EQ(mView->GetValue(), c.text);
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(mView->GetTextLineCount(), long(wxSplit(c.text, '\n', 0).size()));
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
