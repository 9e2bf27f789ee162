// Panes and view modes, the menu bar and the toolbar.
#include <wx/menu.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "bench/Settings.h"
#include "bench/ToolImages.h"
#include "tests/support/BenchTest.h"

namespace {

// The four pane arrangements these tests tell apart: both panes split side by side (vertical
// split) or one above the other (horizontal split), or a single pane left alone in the splitter.
enum class Split { Side, Above, ScriptAlone, OutputAlone };

// Gives each arrangement readable text for SCOPED_TRACE and failure messages; the "?" after the
// switch is reached only by a value outside the four enumerators.
const char* Name(Split s) {
    switch (s) {
        case Split::Side:
            return "side by side";
        case Split::Above:
            return "one above the other";
        case Split::ScriptAlone:
            return "script alone";
        case Split::OutputAlone:
            return "output alone";
    }
    return "?";
}

class ViewTest : public BenchTest {
  protected:
    // Reads the arrangement from the splitter and checks pane placement on the way. When split,
    // the script pane must be window 1 and the output pane window 2, both shown, and
    // wxSPLIT_VERTICAL maps to Side, anything else to Above.
    static Split StateOf(const KettovaProbe& p) {
        wxSplitterWindow* s = p.Splitter();
        if (s->IsSplit()) {
            EXPECT_EQ(p.ScriptPane(), s->GetWindow1());
            EXPECT_EQ(p.OutputPane(), s->GetWindow2());
            EXPECT_TRUE(p.ScriptPane()->IsShown() && p.OutputPane()->IsShown());
            return s->GetSplitMode() == wxSPLIT_VERTICAL ? Split::Side : Split::Above;
        }
        // Unsplit, the one remaining pane is window 1, so comparing it with the script pane
        // chooses between ScriptAlone and OutputAlone.
        const bool script = s->GetWindow1() == p.ScriptPane();
        // The pane out of the splitter is hidden; the one in it is shown.
        EXPECT_EQ(script, p.ScriptPane()->IsShown());
        EXPECT_EQ(!script, p.OutputPane()->IsShown());
        return script ? Split::ScriptAlone : Split::OutputAlone;
    }

    // Brings a window into `state` through its own commands.
    static void Reach(const KettovaProbe& p, Split state) {
        // Every path starts with a side-by-side split whatever the current state, so each target
        // needs only one more command. Side sends the vertical command a second time, which
        // SplitTransitions' first row expects to leave the split as it is.
        p.Command(IDM_SPLIT_VERTICAL);
        switch (state) {
            case Split::Side:
                p.Command(IDM_SPLIT_VERTICAL);
                break;
            case Split::Above:
                p.Command(IDM_SPLIT_HORIZONTAL);
                break;
            case Split::ScriptAlone:
                // The bool is the checked state the command carries: false hides the output pane,
                // leaving the script alone.
                p.Command(IDM_SHOW_OUTPUT, false);
                break;
            case Split::OutputAlone:
                p.Command(IDM_SHOW_SCRIPT, false);
                break;
        }
    }

    // Tells whether the sash sits near the middle of the splitter's extent. Width counts for a
    // vertical split and height for a horizontal one, with a tolerance of the sash thickness plus
    // 2 pixels. Example: client height 600 and a 5-pixel sash accept positions 293 to 307.
    static bool SashInMiddle(const KettovaProbe& p) {
        wxSplitterWindow* s = p.Splitter();
        const int extent =
            s->GetSplitMode() == wxSPLIT_VERTICAL ? s->GetClientSize().x : s->GetClientSize().y;
        return std::abs(s->GetSashPosition() - extent / 2) <= s->GetSashSize() + 2;
    }
};

TEST_F(ViewTest, SplitTransitions) {
    // Each row starts from `from`, sends `command` with `checked`, and expects `to`. Rows that
    // hide a pane expect SplitOrientation to keep the mode of the split that was in use:
    // wxSPLIT_VERTICAL from Side, wxSPLIT_HORIZONTAL from Above.
    struct Case {
        Split from;
        int command;
        bool checked;
        Split to;
        int orientationAfter;  // 0: unchanged
    };
    // The last four rows send a command that asks for what is already on screen. Hiding a pane
    // already hidden, or showing one already shown, must leave the arrangement unchanged.
    const Case cases[] = {
        {Split::Side, IDM_SPLIT_VERTICAL, false, Split::Side, 0},
        {Split::Side, IDM_SPLIT_HORIZONTAL, false, Split::Above, 0},
        {Split::Above, IDM_SPLIT_VERTICAL, false, Split::Side, 0},
        {Split::ScriptAlone, IDM_SPLIT_HORIZONTAL, false, Split::Above, 0},
        {Split::OutputAlone, IDM_SPLIT_VERTICAL, false, Split::Side, 0},
        {Split::Side, IDM_SHOW_SCRIPT, false, Split::OutputAlone, wxSPLIT_VERTICAL},
        {Split::Above, IDM_SHOW_SCRIPT, false, Split::OutputAlone, wxSPLIT_HORIZONTAL},
        {Split::Side, IDM_SHOW_OUTPUT, false, Split::ScriptAlone, wxSPLIT_VERTICAL},
        {Split::Above, IDM_SHOW_OUTPUT, false, Split::ScriptAlone, wxSPLIT_HORIZONTAL},
        {Split::ScriptAlone, IDM_SHOW_SCRIPT, false, Split::ScriptAlone, 0},
        {Split::OutputAlone, IDM_SHOW_OUTPUT, false, Split::OutputAlone, 0},
        {Split::Side, IDM_SHOW_SCRIPT, true, Split::Side, 0},
        {Split::Above, IDM_SHOW_OUTPUT, true, Split::Above, 0},
    };
    // One window serves every row; each row relies on Reach to get its starting state, not on
    // where the previous row ended.
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << Name(c.from) << ", command " << c.command << (c.checked ? " on" : " off"));
        Reach(p, c.from);
        // ASSERT ends the test here, since every later check would otherwise judge a command from
        // the wrong starting state.
        ASSERT_EQ(c.from, StateOf(p));
        // Read before the command, so that rows with orientationAfter 0 can check the orientation
        // was left alone.
        const int orientation = p.SplitOrientation();
        p.Command(c.command, c.checked);
        // StateOf is called again in the message only to name the state reached; it also runs its
        // own pane checks a second time.
        EXPECT_EQ(c.to, StateOf(p)) << "got " << Name(StateOf(p));
        EXPECT_EQ(c.orientationAfter ? c.orientationAfter : orientation, p.SplitOrientation());
    }
}

// Hiding a pane and showing it again must re-split in the mode that was in use when it was hid.
// This is checked once from a horizontal split and once from a vertical one.
TEST_F(ViewTest, ShowingTheHiddenPaneSplitsInTheRememberedModeWithTheSashInTheMiddle) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    // Side by side, then one above the other; hiding stores the mode in use.
    p.Command(IDM_SPLIT_HORIZONTAL);
    p.Command(IDM_SHOW_OUTPUT, false);
    p.Command(IDM_SHOW_OUTPUT, true);
    EXPECT_EQ(Split::Above, StateOf(p));
    // The sash position is read only after Settle(), once the re-split window has been through
    // Settle.
    Settle();
    EXPECT_TRUE(SashInMiddle(p)) << p.Splitter()->GetSashPosition();

    p.Command(IDM_SPLIT_VERTICAL);
    p.Command(IDM_SHOW_SCRIPT, false);
    p.Command(IDM_SHOW_SCRIPT, true);
    // The second half runs on the same window, so it also shows the remembered mode is replaced by
    // the newer vertical one, not kept from the first hide.
    EXPECT_EQ(Split::Side, StateOf(p));
}

// For each arrangement, destroying the window must write SplitMode, ShowScript and ShowOutput, and
// a new window must come back in the same arrangement.
TEST_F(ViewTest, SplitStateSurvivesDestructionAndANewWindow) {
    struct Case {
        Split state;
        long mode;
        long showScript;
        long showOutput;
        Split next;
    };
    // The stored mode is 2 for side by side, 1 for one above the other, and 0 whenever a single
    // pane is shown. The two show flags are 1 or 0 for the panes on screen.
    const Case cases[] = {
        {Split::Side, 2, 1, 1, Split::Side},
        {Split::Above, 1, 1, 1, Split::Above},
        {Split::ScriptAlone, 0, 1, 0, Split::ScriptAlone},
        {Split::OutputAlone, 0, 0, 1, Split::OutputAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.state));
        Kettova* w = MakeWindow();
        // The probe is a temporary; it only has to live for the duration of the Reach call.
        Reach(KettovaProbe(w), c.state);
        DestroyWindow(w);
        EXPECT_EQ(c.mode, Stored(settings::SplitMode.key));
        EXPECT_EQ(c.showScript, Stored(settings::ShowScript.key));
        EXPECT_EQ(c.showOutput, Stored(settings::ShowOutput));
        Kettova* next = MakeWindow();
        EXPECT_EQ(c.next, StateOf(KettovaProbe(next)));
        DestroyWindow(next);
    }
}

// Stored modes 1 and 2 build Above and Side respectively. Both put the sash at 300, the same
// position a first start uses.
TEST_F(ViewTest, StoredModesBuildTheirSplitWithTheSashAt300) {
    for (long mode : {1L, 2L}) {
        SCOPED_TRACE(mode);
        Store(settings::SplitMode.key, mode);
        Kettova* w = MakeWindow();
        KettovaProbe p(w);
        EXPECT_EQ(mode == 1 ? Split::Above : Split::Side, StateOf(p));
        EXPECT_EQ(300, p.Splitter()->GetSashPosition());
        DestroyWindow(w);
    }
}

// Modes 0, 3 and -1 each build a single pane: the script when ShowScript is 1, else the output.
TEST_F(ViewTest, AnyOtherStoredModeBuildsOnePaneChosenByShowScript) {
    for (long mode : {0L, 3L, -1L}) {
        for (long showScript : {1L, 0L}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " script " << showScript);
            Store(settings::SplitMode.key, mode);
            Store(settings::ShowScript.key, showScript);
            Kettova* w = MakeWindow();
            KettovaProbe p(w);
            EXPECT_EQ(showScript ? Split::ScriptAlone : Split::OutputAlone, StateOf(p));
            // SplitOrientation reports the stored number as it was read, so 3 and -1 come back
            // unchanged rather than being mapped to a split mode.
            EXPECT_EQ(mode, p.SplitOrientation());
            // Showing the other pane splits one above the other, since the mode is not 2.
            p.Command(showScript ? IDM_SHOW_OUTPUT : IDM_SHOW_SCRIPT, true);
            EXPECT_EQ(Split::Above, StateOf(p));
            DestroyWindow(w);
        }
    }
}

// The View items must follow the splitter. A split command is disabled while that split is already
// in use, both are enabled while one pane stands alone, and each Show item is checked exactly when
// its pane is on screen.
TEST_F(ViewTest, ViewItemsFollowTheSplitter) {
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    wxMenuBar* bar = w->GetMenuBar();
    struct Case {
        Split state;
        bool vertical, horizontal, script, output;
    };
    const Case cases[] = {
        {Split::Side, false, true, true, true},
        {Split::Above, true, false, true, true},
        {Split::ScriptAlone, true, true, true, false},
        {Split::OutputAlone, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.state));
        Reach(p, Split::Side);
        Reach(p, c.state);
        // Enabled is called before the bar is read, and its result is not used.
        p.Enabled(IDM_SHOW_SCRIPT);
        EXPECT_EQ(c.vertical, bar->IsEnabled(IDM_SPLIT_VERTICAL));
        EXPECT_EQ(c.horizontal, bar->IsEnabled(IDM_SPLIT_HORIZONTAL));
        EXPECT_EQ(c.script, bar->IsChecked(IDM_SHOW_SCRIPT));
        EXPECT_EQ(c.output, bar->IsChecked(IDM_SHOW_OUTPUT));
    }
    // Unchecking the only visible pane: nothing changes and the item is checked again.
    bar->Check(IDM_SHOW_OUTPUT, false);
    p.Command(IDM_SHOW_OUTPUT, false);
    // The refresh after the refused command must check the item again, even though the command
    // changed no pane.
    p.Enabled(IDM_SHOW_OUTPUT);
    EXPECT_TRUE(bar->IsChecked(IDM_SHOW_OUTPUT));
}

// Turning Auto Wrap off replaces the script editor. The new one must have the same id and parent,
// and must keep the text, selection, modified flag, focus, font and paren highlighting. Turning it
// back on must keep an unmodified text unmodified.
TEST_F(ViewTest, AutoWrapRecreatesTheEditorKeepingWhatTheUserHad) {
    // Runs once with the editor focused and once with its pane hidden, since focus is expected
    // back only when the editor was visible.
    for (bool scriptHidden : {false, true}) {
        SCOPED_TRACE(scriptHidden ? "script pane hidden" : "script pane shown");
        Kettova* w = MakeWindow();
        KettovaProbe p(w);
        NyqTextCtrl* old = p.ScriptEditor();
        wxWindow* pane = p.ScriptPane();
        old->SetValue("(a (b c))\n(d)");
        // Positions 3 to 8 select "(b c)": '(' at 3, ')' at 7, end exclusive.
        old->SetSelection(3, 8);
        if (scriptHidden) {
            p.Command(IDM_SHOW_SCRIPT, false);
        } else {
            ASSERT_TRUE(Focus(old));
        }
        const wxFont font = p.ScriptFont();

        // Auto Wrap starts on (FirstStartWithNoSettings), so sending it unchecked turns wrapping
        // off and the new editor must carry wxTE_DONTWRAP.
        p.Command(IDM_AUTO_WRAP, false);

        NyqTextCtrl* now = p.ScriptEditor();
        ASSERT_NE(nullptr, now);
        EXPECT_FALSE(p.WrapLines());
        EXPECT_TRUE(now->HasFlag(wxTE_DONTWRAP));
        EXPECT_EQ(IDC_SCRIPT_TEXT, now->GetId());
        EXPECT_EQ(pane, now->GetParent());
        EXPECT_EQ("(a (b c))\n(d)", now->GetValue());
        long from = -1, to = -1;
        now->GetSelection(&from, &to);
        EXPECT_EQ(3, from);
        EXPECT_EQ(8, to);
        EXPECT_TRUE(now->IsModified());
        if (!scriptHidden) {
            // Focus is checked by polling, since it may arrive only after pending events are
            // handled.
            EXPECT_TRUE(WaitFor([now] { return wxWindow::FindFocus() == now; }));
        }
        // The font, as default style and on the text.
        EXPECT_EQ(font.GetNativeFontInfoDesc(),
                  now->GetDefaultStyle().GetFont().GetNativeFontInfoDesc());
        wxTextAttr style;
        // Position 5 lies inside the text, so this reads the font applied to existing characters
        // rather than only the default style for new ones.
        ASSERT_TRUE(now->GetStyle(5, style));
        EXPECT_EQ(font.GetPointSize(), style.GetFont().GetPointSize());
        // The paren index follows the carried text: with the caret after the ')' at 8, the
        // idle check finds its '(' at 0. Hidden controls get no idle checks: show it first.
        if (scriptHidden) {
            p.Command(IDM_SHOW_SCRIPT, true);
        }
        // Position 9 is just after the ')' at 8. WaitFor polls until position 0 turns red, and the
        // test fails if that never happens within its wait.
        now->SetInsertionPoint(9);
        EXPECT_TRUE(WaitFor([now] {
            wxTextAttr open;
            return now->GetStyle(0, open) && open.GetTextColour() == *wxRED;
        })) << "the pair (0, 8) was not highlighted";

        // Wrapping back; an unmodified text stays unmodified.
        now->DiscardEdits();
        p.Command(IDM_AUTO_WRAP, true);
        EXPECT_FALSE(p.ScriptEditor()->HasFlag(wxTE_DONTWRAP));
        EXPECT_FALSE(p.ScriptEditor()->IsModified());
        EXPECT_EQ("(a (b c))\n(d)", p.ScriptEditor()->GetValue());
        DestroyWindow(w);
    }
}

// Compares every menu item by position against the tables: the label with its accelerator, the id
// and the kind. Separators must sit at their positions, non-stock items must have empty help, and
// an id of -1 marks a submenu whose own id is not checked.
TEST_F(ViewTest, MenuBarHasEveryItemInOrder) {
    struct Item {
        const char* label;  // nullptr: a separator
        int id;
        wxItemKind kind;
    };
    const Item file[] = {
        {"&New\tCtrl+N", wxID_NEW, wxITEM_NORMAL},
        {"&Open...\tCtrl+O", wxID_OPEN, wxITEM_NORMAL},
        {"Open Rec&ent", -1, wxITEM_NORMAL},
        {"&Save...\tCtrl+S", wxID_SAVE, wxITEM_NORMAL},
        {"Save &As...\tCtrl+Shift+S", wxID_SAVEAS, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Revert to Saved", wxID_REVERT_TO_SAVED, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Auto &Load Last File", IDM_AUTO_LOAD_LAST, wxITEM_CHECK},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Close Window\tCtrl+W", wxID_CLOSE, wxITEM_NORMAL},
    };
    const Item edit[] = {
        {"&Undo\tCtrl+Z", wxID_UNDO, wxITEM_NORMAL},
        {"&Redo\tCtrl+Y", wxID_REDO, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Cu&t\tCtrl+X", wxID_CUT, wxITEM_NORMAL},
        {"&Copy\tCtrl+C", wxID_COPY, wxITEM_NORMAL},
        {"&Paste\tCtrl+V", wxID_PASTE, wxITEM_NORMAL},
        {"Cle&ar\tCtrl+L", wxID_CLEAR, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Select A&ll\tCtrl+A", wxID_SELECTALL, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Co&mment Lines\tCtrl+;", IDM_COMMENT_LINES, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Find...\tCtrl+F", wxID_FIND, wxITEM_NORMAL},
        {"R&eplace...\tCtrl+H", wxID_REPLACE, wxITEM_NORMAL},
        {"Complete &Name\tCtrl+Space", IDM_COMPLETE_NAME, wxITEM_NORMAL},
        {"Re&indent (Tab)", IDM_REINDENT, wxITEM_NORMAL},
        {"Rein&dent All", IDM_REINDENT_ALL, wxITEM_NORMAL},
        {"Aut&o Indent", IDM_AUTO_INDENT, wxITEM_CHECK},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Go to", -1, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Auto &Wrap", IDM_AUTO_WRAP, wxITEM_CHECK},
    };
    const Item goTo[] = {
        {"&Line...\tCtrl+G", IDM_GO_TO_LINE, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Matching Paren\tF8", IDM_MATCHING_PAREN, wxITEM_NORMAL},
        {"&Top S-expr\tF9", IDM_TOP_SEXPR, wxITEM_NORMAL},
        {"&Higher S-expr\tF10", IDM_HIGHER_SEXPR, wxITEM_NORMAL},
        {"&Previous S-expr\tF11", IDM_PREVIOUS_SEXPR, wxITEM_NORMAL},
        {"&Next S-expr\tF12", IDM_NEXT_SEXPR, wxITEM_NORMAL},
    };
    const Item view[] = {
        {"Select &Font...", IDM_SELECT_FONT, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Split &Vertically", IDM_SPLIT_VERTICAL, wxITEM_NORMAL},
        {"Split &Horizontally", IDM_SPLIT_HORIZONTAL, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Show S&cript", IDM_SHOW_SCRIPT, wxITEM_CHECK},
        {"Show &Output", IDM_SHOW_OUTPUT, wxITEM_CHECK},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"Toolbar", -1, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Plots\tCtrl+Shift+P", IDM_SHOW_PLOTS, wxITEM_NORMAL},
    };
    const Item toolbar[] = {
        {"&Large Icons", IDM_LARGE_ICONS, wxITEM_RADIO},
        {"&Small Icons", IDM_SMALL_ICONS, wxITEM_RADIO},
    };
    const Item run[] = {
        {"&Go\tF5", IDM_RUN_GO, wxITEM_NORMAL},
        {"&Stop\tF6", IDM_RUN_STOP, wxITEM_NORMAL},
        {"&Evaluate\tCtrl+Enter", IDM_RUN_EVALUATE, wxITEM_NORMAL},
        {"Whole &Value...", IDM_SHOW_VALUE, wxITEM_NORMAL},
        {nullptr, 0, wxITEM_SEPARATOR},
        {"&Next Error\tF4", IDM_NEXT_ERROR, wxITEM_NORMAL},
        {"&Previous Error\tShift+F4", IDM_PREVIOUS_ERROR, wxITEM_NORMAL},
    };
    const Item help[] = {{"Nyquist &Reference\tF1", IDM_HELP_REFERENCE, wxITEM_NORMAL},
                         {nullptr, 0, wxITEM_SEPARATOR},
                         {"&About", wxID_ABOUT, wxITEM_NORMAL}};

    // An ASSERT inside this lambda returns only from the lambda, so a wrong item count skips that
    // menu's items but not the menus checked after it.
    auto check = [](wxMenu* menu, const Item* items, size_t count) {
        ASSERT_EQ(count, menu->GetMenuItemCount());
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            wxMenuItem* item = menu->FindItemByPosition(i);
            if (!items[i].label) {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(items[i].label, item->GetItemLabel());
            if (!wxIsStockID(item->GetId())) {  // stock items bring their own help
                EXPECT_EQ(wxString(), item->GetHelp());
            }
            if (items[i].id == -1) {
                EXPECT_NE(nullptr, item->GetSubMenu());
            } else {
                EXPECT_EQ(items[i].id, item->GetId());
                EXPECT_EQ(items[i].kind, item->GetKind());
            }
        }
    };

    // Stored before the window is built, so the final checks show the check items follow the
    // settings rather than their defaults.
    Store(settings::AutoLoad.key, 1);
    Store(settings::AutoWrap.key, 0);
    Kettova* w = MakeWindow(false);
    wxMenuBar* bar = w->GetMenuBar();
    ASSERT_EQ(5u, bar->GetMenuCount());
    const char* titles[] = {"&File", "&Edit", "&View", "&Run", "Help"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(titles[i], bar->GetMenuLabel(i));
    }
// The count comes from the array's size, so each table's length is the number of items its menu
// must have.
#define CHECK_MENU(menu, items) check(menu, items, sizeof(items) / sizeof(items[0]))
    CHECK_MENU(bar->GetMenu(0), file);
    CHECK_MENU(bar->GetMenu(1), edit);
    // Position 19 of Edit is "&Go to": counting from 0, separators included, it follows the
    // separator at 18.
    CHECK_MENU(bar->GetMenu(1)->FindItemByPosition(19)->GetSubMenu(), goTo);
    CHECK_MENU(bar->GetMenu(2), view);
    // Position 8 of View is "Toolbar", whose submenu holds the two radio items.
    CHECK_MENU(bar->GetMenu(2)->FindItemByPosition(8)->GetSubMenu(), toolbar);
    CHECK_MENU(bar->GetMenu(3), run);
    CHECK_MENU(bar->GetMenu(4), help);
#undef CHECK_MENU
    EXPECT_TRUE(bar->IsChecked(IDM_AUTO_LOAD_LAST));
    EXPECT_FALSE(bar->IsChecked(IDM_AUTO_WRAP));
    EXPECT_TRUE(bar->IsChecked(IDM_AUTO_INDENT));  // on by default
}

// Edit > Auto Indent: stored at once, and kept by an editor that Auto Wrap makes anew.
TEST_F(ViewTest, AutoIndentIsStoredAndOutlivesTheEditor) {
    // Auto indent is on in a fresh editor.
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    EXPECT_TRUE(p.ScriptEditor()->AutoIndent());
    p.Command(IDM_AUTO_INDENT, false);
    EXPECT_FALSE(p.ScriptEditor()->AutoIndent());
    // The setting is written as 0 when the command runs, before any window is destroyed.
    EXPECT_EQ(0, Stored(settings::AutoIndent));
    // Toggles Auto Wrap from whatever state it is in, so the editor is rebuilt either way; the
    // rebuilt editor must keep auto indent off.
    p.Command(IDM_AUTO_WRAP, !p.WrapLines());
    EXPECT_FALSE(p.ScriptEditor()->AutoIndent());
    p.Command(IDM_AUTO_INDENT, true);
    EXPECT_TRUE(p.ScriptEditor()->AutoIndent());
    EXPECT_EQ(1, Stored(settings::AutoIndent));
    // Reindent All and Reindent act on the script editor.
    p.ScriptEditor()->SetValue("(defun f ()\n(g))");
    p.Command(IDM_REINDENT_ALL);
    EXPECT_EQ("(defun f ()\n  (g))", p.ScriptEditor()->GetValue());
    p.ScriptEditor()->SetValue("(defun f ()\n(g))");
    // "(defun f ()\n" is 12 characters, so position 13 lies on the second line, just after its
    // '('; Reindent must act on the caret's line.
    p.ScriptEditor()->SetInsertionPoint(13);
    p.Command(IDM_REINDENT);
    EXPECT_EQ("(defun f ()\n  (g))", p.ScriptEditor()->GetValue());
}

// Each Toolbar size command, including one for the size already in use, must build a new toolbar
// with the same 24 entries. Its bitmaps must be 32 or 16 pixels wide, and the window must be
// refitted to its new minimum.
TEST_F(ViewTest, ToolbarRebuildKeepsTheToolsAndRefitsTheWindow) {
    // Tool ids by position; -1 marks each of the five separators, leaving 19 tools.
    const int ids[] = {wxID_NEW,
                       wxID_OPEN,
                       wxID_SAVE,
                       wxID_SAVEAS,
                       -1,
                       wxID_COPY,
                       wxID_CUT,
                       wxID_PASTE,
                       wxID_CLEAR,
                       wxID_SELECTALL,
                       -1,
                       wxID_UNDO,
                       wxID_REDO,
                       -1,
                       wxID_FIND,
                       -1,
                       IDM_MATCHING_PAREN,
                       IDM_TOP_SEXPR,
                       IDM_HIGHER_SEXPR,
                       IDM_PREVIOUS_SEXPR,
                       IDM_NEXT_SEXPR,
                       -1,
                       IDM_RUN_GO,
                       IDM_RUN_STOP};
    // Labels are indexed by tool, skipping separators, so they run out of step with the positions
    // in ids.
    const char* labels[] = {"New",   "Open",       "Save", "Save As", "Copy", "Cut",   "Paste",
                            "Clear", "Select All", "Undo", "Redo",    "Find", "Match", "Top",
                            "Up",    "Previous",   "Next", "Start",   "Stop"};
    Kettova* w = MakeWindow();
    KettovaProbe p(w);
    // Growing the window first means a refit has to shrink it visibly, which the size check in the
    // loop would catch.
    w->SetSize(w->GetSize() + wxSize(300, 200));
    Settle();
    // The minimum with the small icons the window starts with, compared with the minimum at the
    // end, after large icons have come and gone.
    const wxSize smallFitted = w->GetMinSize();

    // Large icons twice, to show a rebuild also happens for the size already chosen, then small
    // again.
    for (int command : {IDM_LARGE_ICONS, IDM_LARGE_ICONS, IDM_SMALL_ICONS}) {
        SCOPED_TRACE(command);
        // Marks the toolbar in place: a rebuilt one does not carry the mark.
        w->GetToolBar()->SetName("old toolbar");
        p.Command(command, true);
        Settle();
        const bool large = command == IDM_LARGE_ICONS;
        wxToolBar* tb = w->GetToolBar();
        // A new toolbar each time, even for the size already in use.
        EXPECT_EQ(wxToolBarNameStr, tb->GetName());
        EXPECT_EQ(large, p.LargeIcons());
        ASSERT_EQ(24u, tb->GetToolsCount());
        int tool = 0;
        for (size_t i = 0; i < 24; ++i) {
            const wxToolBarToolBase* t = tb->GetToolByPos(i);
            if (ids[i] == -1) {
                EXPECT_TRUE(t->IsSeparator()) << i;
                continue;
            }
            EXPECT_EQ(ids[i], t->GetId()) << i;
            EXPECT_EQ(labels[tool], t->GetLabel());
            EXPECT_EQ(wxITEM_NORMAL, t->GetKind());
            // ToolBitmap is indexed by tool, not by position.
            const wxBitmap& bitmap = p.ToolBitmap(tool);
            EXPECT_TRUE(bitmap.IsOk());
            EXPECT_EQ(large ? 32 : 16, bitmap.GetWidth());
            // Each bitmap must carry transparency, either as a mask or as an alpha channel.
            EXPECT_TRUE(bitmap.GetMask() != nullptr || bitmap.HasAlpha()) << labels[tool];
            ++tool;
        }
        EXPECT_EQ(19, tool);
        EXPECT_EQ("Go to matching paren", tb->GetToolShortHelp(IDM_MATCHING_PAREN));
        // Fitted anew: the window shrinks to its fitted size, which is its new minimum.
        EXPECT_EQ(w->GetMinSize(), w->GetSize());
    }
    // Coming back to small icons must restore the starting minimum, so the large toolbar leaves no
    // larger minimum behind.
    EXPECT_EQ(smallFitted, w->GetMinSize());
    // Nothing of the toolbar is cut off.
    EXPECT_GE(w->GetClientSize().x, w->GetToolBar()->GetBestSize().x);
}

TEST_F(ViewTest, EveryToolIsAlsoAMenuCommand) {
    Kettova* w = MakeWindow(false);
    // Guards against the loop passing with nothing to check.
    ASSERT_GT(Tools().size(), 0u);
    for (const ToolSpec& tool : Tools()) {
        EXPECT_NE(nullptr, w->GetMenuBar()->FindItem(tool.id)) << tool.label;
        EXPECT_NE(nullptr, w->GetToolBar()->FindById(tool.id)) << tool.label;
    }
}

TEST_F(ViewTest, StoredLargeIconsGiveLargeTools) {
    // A stored LargeIcons of 1 must give 32-by-32 tool bitmaps and check the Large Icons radio
    // item, not Small.
    Store(settings::LargeIcons.key, 1);
    Kettova* w = MakeWindow(false);
    EXPECT_EQ(wxSize(32, 32), w->GetToolBar()->GetToolBitmapSize());
    // Enabled is called on a temporary probe before the radio items are read.
    KettovaProbe(w).Enabled(IDM_SHOW_SCRIPT);
    EXPECT_TRUE(w->GetMenuBar()->IsChecked(IDM_LARGE_ICONS));
    EXPECT_FALSE(w->GetMenuBar()->IsChecked(IDM_SMALL_ICONS));
}

}  // namespace
