// Select Font on the focused pane, kept across hiding and a new window; and the about box.
#include <regex>

#include "bench/Settings.h"
#include "files/AboutInfo.h"
#include "tests/files/FilesBench.h"
#include "tests/files/NativeDialogs.h"
#include "tests/support/FontDialogs.h"

namespace {

// Returns the character style at `pos`; if the control cannot report one, the test records a
// failure and gets a default attribute back.
wxTextAttr StyleAt(wxTextCtrl* ctrl, long pos) {
    wxTextAttr attr;
    EXPECT_TRUE(ctrl->GetStyle(pos, attr));
    return attr;
}

// Reads the point size of the font at `pos`, which shows what the control really draws rather than
// what a pane's font getter says.
int PointSizeAt(wxTextCtrl* ctrl, long pos) {
    return StyleAt(ctrl, pos).GetFont().GetPointSize();
}

// Gives each pane some text in SetUp, so that there are characters whose style can be read at
// positions 0 and beyond.
class FontTest : public FilesBench {
  protected:
    void SetUp() override {
        FilesBench::SetUp();
        Start();
        Script()->SetValue("(a (b))");
        p->OutputView()->ChangeValue("output");
    }
    // A font no pane starts with.
    static wxFont Chosen(int points) {
        // Each test passes its own point size, so a size read back from a pane shows which choice
        // reached it.
        return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName("Monospace"));
    }
};

TEST_F(FontTest, TheFocusedPaneGetsTheFontTheOtherKeepsItsOwn) {
    const wxFont scriptBefore = p->ScriptFont();
    const int scriptSize = PointSizeAt(Script(), 0);
    // The script must not already be at 21 points, or it could not show that it kept its own font
    // while the output view changed.
    ASSERT_NE(21, scriptSize);

    ASSERT_TRUE(Focus(p->OutputView()));
    wxTEST_DIALOG(p->Command(IDM_SELECT_FONT),
                  ExpectFontDialog(Chosen(21)).Initially(p->OutputFont()));
    EXPECT_EQ(Chosen(21).GetNativeFontInfoDesc(), p->OutputFont().GetNativeFontInfoDesc());
    EXPECT_EQ(21, PointSizeAt(p->OutputView(), 0));
    // Position 5 is the last character of "output", so the new size covers the whole text and not
    // just the first character.
    EXPECT_EQ(21, PointSizeAt(p->OutputView(), 5));
    EXPECT_EQ(scriptBefore.GetNativeFontInfoDesc(), p->ScriptFont().GetNativeFontInfoDesc());
    EXPECT_EQ(scriptSize, PointSizeAt(Script(), 0));

    // Cancelled: nothing changes; the dialog offered the pane's present font.
    wxTEST_DIALOG(p->Command(IDM_SELECT_FONT),
                  ExpectFontDialog(Chosen(9), wxID_CANCEL).Initially(Chosen(21)));
    EXPECT_EQ(21, PointSizeAt(p->OutputView(), 0));
    EXPECT_EQ(Chosen(21).GetNativeFontInfoDesc(), p->OutputFont().GetNativeFontInfoDesc());

    // Neither pane focused: no dialog at all (the fixture fails the test if one shows).
    w->GetToolBar()->SetFocus();
    Settle();
    ASSERT_NE(Script(), wxWindow::FindFocus());
    ASSERT_NE(p->OutputView(), wxWindow::FindFocus());
    p->Command(IDM_SELECT_FONT);
}

// HighlightPair(0, 6) colours the outer parentheses of "(a (b))"; the colour is checked before and
// after the font change at both ends.
TEST_F(FontTest, TextTypedLaterTakesTheFontAndTheHighlightKeepsItsColour) {
    ASSERT_TRUE(Focus(Script()));
    Script()->HighlightPair(0, 6);
    ASSERT_EQ(*wxRED, StyleAt(Script(), 0).GetTextColour());
    wxTEST_DIALOG(p->Command(IDM_SELECT_FONT), ExpectFontDialog(Chosen(19)));
    EXPECT_EQ(19, PointSizeAt(Script(), 0));
    EXPECT_EQ(*wxRED, StyleAt(Script(), 0).GetTextColour());
    EXPECT_EQ(*wxRED, StyleAt(Script(), 6).GetTextColour());

    Script()->SetInsertionPointEnd();
    Script()->WriteText(" (typed)");
    // The text is now 15 characters long, so GetLastPosition() - 2 is 13, a character inside "
    // (typed)" that was written after the font was chosen.
    EXPECT_EQ(19, PointSizeAt(Script(), Script()->GetLastPosition() - 2));
}

// Each pane gets its own size, 23 for the script and 15 for the output, so a mix-up between them
// would show.
TEST_F(FontTest, TheChoiceOutlivesHidingAndTheWindowItself) {
    ASSERT_TRUE(Focus(Script()));
    wxTEST_DIALOG(p->Command(IDM_SELECT_FONT), ExpectFontDialog(Chosen(23)));
    ASSERT_TRUE(Focus(p->OutputView()));
    wxTEST_DIALOG(p->Command(IDM_SELECT_FONT), ExpectFontDialog(Chosen(15)));

    // Closing only hides the window; shown again, the fonts are still in effect.
    Script()->DiscardEdits();
    p->Command(wxID_CLOSE);
    ASSERT_FALSE(w->IsShown());
    w->ShowFromMenu();
    WaitFor([this] { return w->IsShownOnScreen(); });
    EXPECT_EQ(23, PointSizeAt(Script(), 0));
    EXPECT_EQ(15, PointSizeAt(p->OutputView(), 0));

    // A new window (the next run of the host) starts with them.
    Finish();
    Start();
    EXPECT_EQ(Chosen(23).GetNativeFontInfoDesc(), p->ScriptFont().GetNativeFontInfoDesc());
    EXPECT_EQ(Chosen(15).GetNativeFontInfoDesc(), p->OutputFont().GetNativeFontInfoDesc());
    // Fresh text in both panes of the new window must take the stored fonts as well, and not only
    // the text that was there before.
    Script()->SetValue("(new)");
    EXPECT_EQ(23, PointSizeAt(Script(), 0));
    p->OutputView()->AppendText("printed");
    EXPECT_EQ(15, PointSizeAt(p->OutputView(), 0));
}

using AboutTest = FilesBench;

TEST_F(AboutTest, TheAboutBoxSaysWhoWhatAndWhen) {
    const wxAboutDialogInfo info = KettovaAboutInfo();
    EXPECT_EQ("Kettova", info.GetName());
    // The version is three letters with a capital first, a day from 1 to 99 without a leading
    // zero, and a four-digit year, all separated by single spaces.
    EXPECT_TRUE(std::regex_match(std::string(info.GetVersion().utf8_str()),
                                 std::regex("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}")))
        << info.GetVersion();
    EXPECT_EQ("External Sonavel module which provides a simple IDE for writing effects.",
              info.GetDescription());
    const wxArrayString artists = info.GetArtists();
    ASSERT_EQ(2u, artists.size());
    EXPECT_TRUE(artists[0].EndsWith(" (logo)")) << artists[0];
    EXPECT_EQ("Tango Icon Gallery (toolbar icons)", artists[1]);
    ASSERT_EQ(1u, info.GetDevelopers().size());
    EXPECT_FALSE(info.GetDevelopers()[0].empty());
    // The copyright names the year and the holder.
    const wxString year = info.GetVersion().AfterLast(' ');
    EXPECT_NE(wxNOT_FOUND, info.GetCopyright().Find(year)) << info.GetCopyright();
    EXPECT_NE(wxNOT_FOUND, info.GetCopyright().Find(info.GetDevelopers()[0].AfterFirst(' ')))
        << info.GetCopyright();

    // What the command shows is exactly that.
    Start();
    p->Command(wxID_ABOUT);
    NativeAboutBox shown;
    // TakeNativeAboutBox closes the box it reads, so the polling stops at the first box found and
    // that box is gone afterwards.
    ASSERT_TRUE(WaitFor([&] {
        shown = TakeNativeAboutBox();
        return shown.found;
    }));
    EXPECT_EQ(info.GetName(), shown.name);
    EXPECT_EQ(info.GetVersion(), shown.version);
    EXPECT_EQ(info.GetDescription(), shown.comments);
    EXPECT_EQ(info.GetCopyrightToDisplay(), shown.copyright);
    EXPECT_EQ((std::vector<wxString>{artists[0], artists[1]}), shown.artists);
    EXPECT_EQ(std::vector<wxString>{info.GetDevelopers()[0]}, shown.authors);
    // Closed again, and a second About opens a fresh box.
    Settle();
    // No box is shown any more, which proves that reading the box also closed it.
    EXPECT_FALSE(TakeNativeAboutBox().found);
    p->Command(wxID_ABOUT);
    EXPECT_TRUE(WaitFor([&] { return TakeNativeAboutBox().found; }));
}

}  // namespace
