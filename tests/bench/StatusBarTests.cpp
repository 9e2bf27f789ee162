// The workbench's status bar: the caret's line and column, as the caret moves and the text
// changes, read by screen readers too; and Edit > Go to > Line..., which asks for a line and
// refuses what is none.
#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include "tests/support/BenchTest.h"
#include "tests/support/Dialogs.h"

namespace {

class StatusBarTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        w = MakeWindow();
        p = std::make_unique<KettovaProbe>(w);
        ASSERT_NE(nullptr, p->StatusBar());
        script = p->ScriptEditor();
    }
    // The caret's field once the window has been idle.
    wxString CaretField() {
        Settle();
        return p->StatusBar()->CaretText();
    }
    // What the accessibility tree names the bar.
    std::string AccessibleName() const {
        AtkObject* bar = gtk_widget_get_accessible(GTK_WIDGET(p->StatusBar()->GetHandle()));
        EXPECT_EQ(ATK_ROLE_STATUSBAR, atk_object_get_role(bar));
        const char* name = atk_object_get_name(bar);
        return name ? name : "";
    }
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
    NyqTextCtrl* script = nullptr;
};

TEST_F(StatusBarTest, LineAndColumnFollowTheCaret) {
    // Columns count characters: a tab is one, and so is a letter outside ASCII.
    script->SetValue(L"(osc 60)\n\t(pwl 1)\n  caf\u00e9 ; x\n\n");
    struct Case {
        long pos;
        const char* shown;
    };
    for (const Case& c : {Case{0, "Ln 1, Col 1"}, Case{8, "Ln 1, Col 9"}, Case{9, "Ln 2, Col 1"},
                          Case{11, "Ln 2, Col 3"}, Case{24, "Ln 3, Col 7"},
                          Case{script->GetLastPosition(), "Ln 5, Col 1"}}) {
        script->SetInsertionPoint(c.pos);
        EXPECT_EQ(c.shown, CaretField()) << c.pos;
    }
    EXPECT_EQ("Ln 5, Col 1", AccessibleName());

    // Keys: a line typed above moves the caret's line, the arrow its column.
    ASSERT_TRUE(Focus(script));
    script->SetInsertionPoint(0);
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return CaretField() == "Ln 2, Col 1"; }));
    sim.Char(WXK_RIGHT);
    sim.Char(WXK_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return CaretField() == "Ln 2, Col 3"; }));
    // A text put in whole puts the caret at its start.
    script->SetValue("x\ny");
    EXPECT_EQ("Ln 1, Col 1", CaretField());
}

TEST_F(StatusBarTest, GoToLineMovesTheCaretToTheLinesStartAndRefusesWhatIsNoLine) {
    wxString text;
    for (int i = 1; i <= 300; ++i) {
        text += wxString::Format("(print %d)\n", i);
    }
    script->SetValue(text);  // 301 lines, the last empty
    script->SetInsertionPoint(15);
    ASSERT_TRUE(Focus(p->OutputView()));
    {
        // The line the caret is on is offered.
        wxTEST_DIALOG(p->Command(IDM_GO_TO_LINE), ExpectTextEntry("250", wxID_OK, "2"));
    }
    EXPECT_EQ(script->XYToPosition(0, 249), script->GetInsertionPoint());
    EXPECT_EQ(script, wxWindow::FindFocus());
    EXPECT_EQ("Ln 250, Col 1", CaretField());
    { wxTEST_DIALOG(p->Command(IDM_GO_TO_LINE), ExpectTextEntry(" 301 ", wxID_OK, "250")); }
    EXPECT_EQ(script->GetLastPosition(), script->GetInsertionPoint());

    // Bad answers are told and asked again; the caret stays until a good one (or Cancel).
    script->SetInsertionPoint(0);
    for (const char* bad : {"0", "302", "twelve", "", "-3", "12abc"}) {
        SCOPED_TRACE(bad);
        wxTEST_DIALOG(p->Command(IDM_GO_TO_LINE), ExpectTextEntry(bad),
                      ExpectMessageWith(wxString::Format("\"%s\" is no line", bad),
                                        {"from 1 to 301"}, "Go to Line", wxID_OK, wxICON_ERROR),
                      ExpectTextEntry("", wxID_CANCEL, bad));
        EXPECT_EQ(0, script->GetInsertionPoint());
    }
    {
        wxTEST_DIALOG(p->Command(IDM_GO_TO_LINE), ExpectTextEntry("x"),
                      ExpectMessageWith("\"x\" is no line", {}, "Go to Line", wxID_OK),
                      ExpectTextEntry("2"));
    }
    EXPECT_EQ(script->XYToPosition(0, 1), script->GetInsertionPoint());
    // An empty script has its one line.
    script->SetValue("");
    { wxTEST_DIALOG(p->Command(IDM_GO_TO_LINE), ExpectTextEntry("1", wxID_OK, "1")); }
    EXPECT_EQ(0, script->GetInsertionPoint());
}

}  // namespace
