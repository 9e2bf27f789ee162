// The workbench window: construction from the settings, geometry, closing, and the settings
// its destructor writes.
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "bench/Settings.h"
#include "host/AppIcon.h"
#include "tests/support/BenchTest.h"
#include "tests/support/Dialogs.h"
#include "tests/support/WindowManager.h"

namespace {

using WindowTest = BenchTest;

TEST_F(WindowTest, FirstStartWithNoSettings) {
    // With no stored settings the window must come up centred at its fitted size. It must be split
    // side by side with the sash at 300, with small icons, wrapping on, auto-load off, the system
    // font in both panes, and an untitled title.
    Kettova* w = MakeWindow();
    KettovaProbe p(w);

    // Centred at the fitted size, which is also the minimum size.
    EXPECT_EQ(w->GetMinSize(), w->GetSize());
    // Centring is judged against the full geometry of the display holding the window. Example:
    // screen width 1920 and window width 800 expect x 560, within 2 pixels for rounding.
    const wxRect screen = wxDisplay(w).GetGeometry();
    const wxRect rect = w->GetRect();
    EXPECT_NEAR(screen.x + (screen.width - rect.width) / 2, rect.x, 2);
    EXPECT_NEAR(screen.y + (screen.height - rect.height) / 2, rect.y, 2);

    EXPECT_TRUE(p.Splitter()->IsSplit());
    EXPECT_EQ(wxSPLIT_VERTICAL, p.Splitter()->GetSplitMode());
    EXPECT_EQ(300, p.Splitter()->GetSashPosition());
    EXPECT_FALSE(p.LargeIcons());
    EXPECT_EQ(wxSize(16, 16), w->GetToolBar()->GetToolBitmapSize());
    EXPECT_TRUE(p.WrapLines());
    EXPECT_FALSE(p.ScriptEditor()->HasFlag(wxTE_DONTWRAP));
    EXPECT_FALSE(p.AutoLoadLast());
    const wxFont system = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    EXPECT_EQ(system.GetNativeFontInfoDesc(), p.ScriptFont().GetNativeFontInfoDesc());
    EXPECT_EQ(system.GetNativeFontInfoDesc(), p.OutputFont().GetNativeFontInfoDesc());
    EXPECT_EQ("Kettova - Untitled", w->GetTitle());
}

TEST_F(WindowTest, PartialGeometryIsTakenAndTheRestLeftToTheToolkit) {
    // Only X and width are stored; the test checks only those two, leaving Y and height to
    // whatever the toolkit chooses.
    Store(settings::WindowX.key, 40);
    Store(settings::WindowWidth.key, 900);
    Kettova* w = MakeWindow();
    EXPECT_EQ(40, w->GetPosition().x);
    EXPECT_EQ(900, w->GetSize().x);
}

TEST_F(WindowTest, FullGeometryAndSashAreRestored) {
    Store(settings::WindowX.key, 30);
    Store(settings::WindowY.key, 50);
    Store(settings::WindowWidth.key, 1000);
    Store(settings::WindowHeight.key, 700);
    // SplitX gives the sash position, restored exactly as stored.
    Store(settings::SplitX.key, 420);
    Kettova* w = MakeWindow();
    EXPECT_EQ(wxRect(30, 50, 1000, 700), w->GetRect());
    EXPECT_EQ(420, KettovaProbe(w).Splitter()->GetSashPosition());
}

TEST_F(WindowTest, WhatASettingsFileHoldsCannotBreakTheWindow) {
    // Text where numbers belong, absurd numbers, and a font nobody can parse.
    Store(settings::SplitMode.key, "side by side");
    Store(settings::AutoWrap.key, "yes");
    Store(settings::WindowX.key, "left");
    Store(settings::WindowWidth.key, 99999999999L);
    Store(settings::WindowHeight.key, -70);
    Store(settings::SplitX.key, 2147483647L);
    // Each value is of the wrong type, out of range or unparsable; the window must still build
    // with usable fonts, the default split mode and a bounded width.
    Store(settings::ScriptFont, "\x01\x02 999999999");
    Store(settings::OutputFont, "");
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    // The text "side by side" is not a number, so the default mode 2 applies.
    EXPECT_EQ(wxSPLIT_VERTICAL, p.Splitter()->GetSplitMode());  // the default, 2
    EXPECT_TRUE(p.WrapLines());
    EXPECT_TRUE(p.ScriptFont().IsOk());
    EXPECT_TRUE(p.OutputFont().IsOk());
    // 99999999999 does not fit an int; the width must not reach anything near it.
    EXPECT_LT(w->GetSize().x, 32000);
    DestroyWindow(w);
    // The mode written back is the default the window used, so the unreadable text does not
    // survive a round trip.
    EXPECT_EQ(2, Stored(settings::SplitMode.key));
}

TEST_F(WindowTest, EachKindOfSettingReadsBackWhatItWroteAndDefaultsWhenMissing) {
    // Each Read here runs with nothing stored, so it yields the setting's default: wrap on,
    // auto-load off, mode 2, an empty path and the system font.
    EXPECT_TRUE(Read(settings::AutoWrap));
    EXPECT_FALSE(Read(settings::AutoLoad));
    EXPECT_EQ(2, Read(settings::SplitMode));
    EXPECT_EQ("", Read(settings::Path));
    const wxFont systemFont = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    EXPECT_EQ(systemFont.GetNativeFontInfoDesc(),
              Read(settings::ScriptFont).GetNativeFontInfoDesc());

    Write(settings::AutoWrap, false);
    Write(settings::AutoLoad, true);
    // A mode of -7 is stored and read back as it is, so range checks are left to the window, not
    // to the setting.
    Write(settings::SplitMode, -7);
    // A path with a space and non-ASCII letters must come back unchanged.
    Write(settings::Path, L"/tmp/a b/\u00e9t\u00e9.ny");
    wxFont font = systemFont;
    // Three points larger and bold, so the font read back cannot match the default by accident.
    font.SetPointSize(systemFont.GetPointSize() + 3);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    Write(settings::ScriptFont, font);

    EXPECT_FALSE(Read(settings::AutoWrap));
    EXPECT_TRUE(Read(settings::AutoLoad));
    EXPECT_EQ(-7, Read(settings::SplitMode));
    EXPECT_EQ(L"/tmp/a b/\u00e9t\u00e9.ny", Read(settings::Path));
    const wxFont back = Read(settings::ScriptFont);
    EXPECT_EQ(font.GetPointSize(), back.GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, back.GetWeight());
    // Flags and numbers are stored as whole numbers, as older settings files hold them.
    EXPECT_EQ(0, Stored(settings::AutoWrap));
    EXPECT_EQ(-7, Stored(settings::SplitMode));
}

TEST_F(WindowTest, DestructorWritesTheState) {
    // Values stored before construction must be written back unchanged by the destructor, together
    // with the geometry set below and the sash and font in use.
    Store(settings::AutoLoad.key, 1);
    Store(settings::AutoWrap.key, 0);
    Store(settings::LargeIcons.key, 1);
    Store(settings::SplitMode.key, 1);
    Kettova* w = MakeWindow();
    // Sets x 60, y 70, width 1000, height 700, which the destructor must store.
    w->SetSize(60, 70, 1000, 700);
    Settle();
    // Font and sash are captured before destruction, since the probe cannot be used after the
    // window is gone.
    const wxString scriptFont = KettovaProbe(w).ScriptFont().GetNativeFontInfoDesc();
    const int sash = KettovaProbe(w).Splitter()->GetSashPosition();
    DestroyWindow(w);

    EXPECT_EQ(0, Stored(settings::WindowMaximized.key));
    EXPECT_EQ(60, Stored(settings::WindowX.key));
    EXPECT_EQ(70, Stored(settings::WindowY.key));
    EXPECT_EQ(1000, Stored(settings::WindowWidth.key));
    EXPECT_EQ(700, Stored(settings::WindowHeight.key));
    EXPECT_EQ(1, Stored(settings::AutoLoad.key));
    EXPECT_EQ(0, Stored(settings::AutoWrap.key));
    EXPECT_EQ(1, Stored(settings::LargeIcons.key));
    EXPECT_EQ(sash, Stored(settings::SplitX.key));
    EXPECT_EQ(1, Stored(settings::SplitMode.key));
    EXPECT_EQ(1, Stored(settings::ShowScript.key));
    EXPECT_EQ(1, Stored(settings::ShowOutput));
    EXPECT_EQ(scriptFont, gPrefs->Read(settings::ScriptFont.key));
    // Only the presence of the output font entry is checked, not its value.
    EXPECT_TRUE(gPrefs->HasEntry(settings::OutputFont.key));
}

TEST_F(WindowTest, MaximizedAtDestructionKeepsTheOlderNormalGeometry) {
    // Maximizing needs a running window manager; the test stops if none starts.
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    Store(settings::WindowX.key, 20);
    Store(settings::WindowY.key, 30);
    Store(settings::WindowWidth.key, 820);
    Store(settings::WindowHeight.key, 610);
    Kettova* w = MakeWindow();
    w->Maximize();
    ASSERT_TRUE(WaitFor([w] { return w->IsMaximized(); }));
    DestroyWindow(w);
    // A maximized window stores the flag 1 but keeps the normal geometry stored before it, 20 and
    // 820, rather than the maximized size.
    EXPECT_EQ(1, Stored(settings::WindowMaximized.key));
    EXPECT_EQ(20, Stored(settings::WindowX.key));
    EXPECT_EQ(820, Stored(settings::WindowWidth.key));

    // The next window comes back maximized, and restores to that older geometry.
    Kettova* next = MakeWindow();
    // The next window comes back maximized from the stored flag; un-maximizing must restore the
    // older 820 by 610 size.
    EXPECT_TRUE(WaitFor([next] { return next->IsMaximized(); }));
    next->Maximize(false);
    EXPECT_TRUE(WaitFor([next] { return next->GetSize() == wxSize(820, 610); }))
        << next->GetSize().x << "x" << next->GetSize().y;
}

TEST_F(WindowTest, MinimizedAtDestructionWritesTheLastNormalGeometry) {
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    Kettova* w = MakeWindow();
    w->SetSize(110, 120, 830, 640);
    // Waits until the restored rectangle reflects the new size, so the values compared after
    // iconizing are the normal geometry, not a size still pending.
    ASSERT_TRUE(
        WaitFor([w] { return KettovaProbe(w).RestoredRect().GetSize() == wxSize(830, 640); }));
    const wxRect normal = KettovaProbe(w).RestoredRect();
    w->Iconize();
    ASSERT_TRUE(WaitFor([w] { return w->IsIconized(); }));
    DestroyWindow(w);
    // An iconized window is not maximized, and the geometry written is the normal one captured
    // before iconizing.
    EXPECT_EQ(0, Stored(settings::WindowMaximized.key));
    EXPECT_EQ(normal.x, Stored(settings::WindowX.key));
    EXPECT_EQ(normal.y, Stored(settings::WindowY.key));
    EXPECT_EQ(830, Stored(settings::WindowWidth.key));
    EXPECT_EQ(640, Stored(settings::WindowHeight.key));
}

TEST_F(WindowTest, ClosingHidesTheWindowAndKeepsItsState) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    // Output written before closing must still be there after the window is shown again.
    p.OutputView()->AppendText("earlier output\n");
    // An empty script: no question.
    EXPECT_TRUE(w->Close(false));
    EXPECT_FALSE(w->IsShown());
    EXPECT_FALSE(w->IsBeingDeleted());
    w->ShowFromMenu();
    EXPECT_EQ("earlier output\n", p.OutputView()->GetValue());

    p.ScriptEditor()->ChangeValue("(print 1)");
    p.ScriptEditor()->MarkDirty();
    const wxString question = "Code has been modified.  Are you sure?";
    bool closed = true;
    // wxTEST_DIALOG runs the Close while answering the expected message box; the first answer, No,
    // also checks the box's style flags, and leaves the window shown.
    wxTEST_DIALOG(closed = w->Close(false),
                  ExpectMessage(question, "Warning", wxID_NO, wxYES_NO | wxICON_QUESTION));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w->IsShown());
    // Answering Yes lets the close go on and hides the window, but the modified script and its
    // modified flag survive until it is shown again.
    wxTEST_DIALOG(closed = w->Close(false), ExpectMessage(question, "Warning", wxID_YES));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w->IsShown());
    w->ShowFromMenu();
    EXPECT_EQ("(print 1)", p.ScriptEditor()->GetValue());
    EXPECT_TRUE(p.ScriptEditor()->IsModified());
}

TEST_F(WindowTest, WindowTakesTheHostIcon) {
    // The provider is installed before the window is built, so the window can take its icon at
    // construction; a 32-pixel-wide icon is expected.
    InstallAppIconProvider();
    Kettova* w = MakeWindow(false);
    ASSERT_TRUE(w->GetIcon().IsOk());
    EXPECT_EQ(32, w->GetIcon().GetWidth());
}

}  // namespace
