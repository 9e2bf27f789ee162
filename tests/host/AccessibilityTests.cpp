// What a screen reader learns from the accessibility tree (ATK, read here in-process): how a
// run ended, from the project window's status bar; which text control is which in the
// workbench; what the tools are.
#include <algorithm>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include "bench/CommandIds.h"
#include "host/Accessibility.h"
#include "host/Project.h"
#include "host/ProjectStatusBar.h"
#include "host/audio/Clip.h"
#include "host/audio/WaveformView.h"
#include "tests/support/WorkbenchSession.h"

namespace {

std::string Text(const char* text) {
    return text ? text : "(none)";
}

AtkObject* AccessibleOf(wxWindow* window) {
    return gtk_widget_get_accessible(GTK_WIDGET(window->GetHandle()));
}

// Every object with `role` in the tree below `root`, in the tree's order.
void Collect(AtkObject* root, AtkRole role, std::vector<AtkObject*>* found) {
    if (atk_object_get_role(root) == role) {
        found->push_back(root);
    }
    for (int i = 0, n = atk_object_get_n_accessible_children(root); i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(root, i);
        if (child) {
            Collect(child, role, found);
            g_object_unref(child);  // the widget keeps its accessible alive
        }
    }
}

std::vector<AtkObject*> Find(wxWindow* window, AtkRole role) {
    std::vector<AtkObject*> found;
    Collect(AccessibleOf(window), role, &found);
    return found;
}

// The accessible name of the one object with `role` below `window`.
std::string NameOfThe(wxWindow* window, AtkRole role) {
    const std::vector<AtkObject*> found = Find(window, role);
    if (found.size() != 1) {
        return "(" + std::to_string(found.size()) + " objects with role " +
               atk_role_get_name(role) + ")";
    }
    return Text(atk_object_get_name(found[0]));
}

class AccessibilityTest : public WorkbenchSessionTest {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        StartSession();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(nullptr, Script());
        ASSERT_NE(nullptr, Output());
        // What a screen reader would be told to speak, without moving the focus.
        const std::vector<AtkObject*> bars = Find(mProject, ATK_ROLE_STATUSBAR);
        ASSERT_EQ(1u, bars.size());
        g_signal_connect(bars[0], "announcement", G_CALLBACK(OnAnnouncement), &mAnnounced);
        mStatusBar = bars[0];
    }
    void TearDown() override {
        if (mStatusBar) {
            g_signal_handlers_disconnect_by_data(mStatusBar, &mAnnounced);
        }
        EndSession();  // the script may be modified: no question at this quit
        WxTest::TearDown();
    }

    static void OnAnnouncement(AtkObject*, const char* text, std::vector<std::string>* said) {
        said->push_back(Text(text));
    }

    wxTextCtrl* Script() const {
        return dynamic_cast<wxTextCtrl*>(mBench->FindWindow(IDC_SCRIPT_TEXT));
    }
    wxTextCtrl* Output() const {
        return dynamic_cast<wxTextCtrl*>(mBench->FindWindow(IDC_OUTPUT_TEXT));
    }

    // Runs `script` with Go; with `stop`, presses Stop once the run has printed something.
    void Run(const char* script, bool stop) {
        Script()->SetValue(script);
        bool stopped = false;
        wxTimer user;
        user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (stop && !stopped && !Output()->IsEmpty()) {
                stopped = true;
                wxCommandEvent press(wxEVT_MENU, IDM_RUN_STOP);
                mBench->ProcessWindowEvent(press);
            }
        });
        user.Start(20);
        wxCommandEvent go(wxEVT_MENU, IDM_RUN_GO);
        mBench->ProcessWindowEvent(go);  // returns when the run has ended
        user.Stop();
        EXPECT_EQ(stop, stopped);
    }

    AtkObject* mStatusBar = nullptr;
    std::vector<std::string> mAnnounced;
};

TEST_F(AccessibilityTest, TheTreeSaysHowEachRunEndedAndNamesTheTextControls) {
    enum Where { kStatusBar, kScriptText, kOutputText };
    struct Case {
        const char* what;
        const char* script;  // run with Go first; null: no run
        bool stop;           // press Stop during the run
        int command;         // a menu command sent first (0: none)
        Where where;
        const char* name;
    };
    const Case cases[] = {
        {"a run that returns a number", "(print \"adding\")\n(+ 40 2)\n", false, 0, kStatusBar,
         "Nyquist script returned: 42"},
        {"a run that fails", "(print \"doubling\")\n(twice 21)\n", false, 0, kStatusBar,
         "Nyquist error: unbound function - TWICE"},
        {"a run that is stopped", "(print \"going\")\n(loop)\n", true, 0, kStatusBar,
         "Nyquist script stopped"},
        {"the script editor", nullptr, false, 0, kScriptText, "Script"},
        {"the output view", nullptr, false, 0, kOutputText, "Output"},
        {"the script editor Auto Wrap rebuilt", nullptr, false, IDM_AUTO_WRAP, kScriptText,
         "Script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mAnnounced.clear();
        Output()->Clear();
        if (c.command != 0) {
            wxCommandEvent command(wxEVT_MENU, c.command);
            mBench->ProcessWindowEvent(command);
        }
        if (c.script) {
            Run(c.script, c.stop);
        }
        switch (c.where) {
            case kStatusBar:
                // The bar itself still shows it; the tree says the same.
                EXPECT_EQ(c.name, mProject->GetStatusBar()->GetStatusText().utf8_string());
                // The second field tells what the project holds: here, nothing.
                EXPECT_EQ(std::string(c.name) + "; No audio",
                          NameOfThe(mProject, ATK_ROLE_STATUSBAR));
                EXPECT_EQ((std::vector<std::string>{"Running the Nyquist script...", c.name}),
                          mAnnounced);
                break;
            case kScriptText:
                EXPECT_EQ(c.name, NameOfThe(Script(), ATK_ROLE_TEXT));
                break;
            case kOutputText:
                EXPECT_EQ(c.name, NameOfThe(Output(), ATK_ROLE_TEXT));
                break;
        }
    }
    // Both text controls are found by name from the window down, each once.
    std::vector<std::string> texts;
    for (AtkObject* text : Find(mBench, ATK_ROLE_TEXT)) {
        texts.push_back(Text(atk_object_get_name(text)));
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::string>{"Output", "Script"}), texts);
}

TEST_F(AccessibilityTest, ToolsAreNamedByTheirLabels) {
    auto* tools = dynamic_cast<wxFrame*>(mBench)->GetToolBar();
    ASSERT_NE(nullptr, tools);
    std::vector<std::string> labels;
    for (size_t i = 0; i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(int(i));
        if (!tool->IsSeparator()) {
            labels.push_back(tool->GetLabel().utf8_string());
        }
    }
    ASSERT_EQ(19u, labels.size());
    std::vector<std::string> buttons;
    for (AtkObject* button : Find(tools, ATK_ROLE_PUSH_BUTTON)) {
        buttons.push_back(Text(atk_object_get_name(button)));
    }
    EXPECT_EQ(labels, buttons);
}

TEST_F(AccessibilityTest, EveryFieldIsReadAndARestoredTextIsNotAnnouncedAgain) {
    wxStatusBar* bar = mProject->GetStatusBar();
    bar->SetFieldsCount(2);
    mProject->SetStatusText("Nyquist script returned: 1", 0);
    mProject->SetStatusText("tone.wav, 44100 Hz, mono, 1.000 s", 1);
    EXPECT_EQ("Nyquist script returned: 1; tone.wav, 44100 Hz, mono, 1.000 s",
              NameOfThe(mProject, ATK_ROLE_STATUSBAR));
    // A menu's help text stands in for a moment and gives the old text back.
    bar->PushStatusText("", 0);
    EXPECT_EQ("tone.wav, 44100 Hz, mono, 1.000 s", NameOfThe(mProject, ATK_ROLE_STATUSBAR));
    bar->PopStatusText(0);
    EXPECT_EQ("Nyquist script returned: 1; tone.wav, 44100 Hz, mono, 1.000 s",
              NameOfThe(mProject, ATK_ROLE_STATUSBAR));
    EXPECT_EQ((std::vector<std::string>{"Nyquist script returned: 1",
                                        "tone.wav, 44100 Hz, mono, 1.000 s"}),
              mAnnounced);
}

// A value of a megabyte: its field shows what fits, ending in an ellipsis, and draws nothing
// over the fields beside it; a reader is given a sensible stretch of it.
TEST_F(AccessibilityTest, ALongValueShowsWhatFitsInItsFieldAndIsReadShortened) {
    // Side by side, nothing over the project's status bar.
    mProject->SetSize(wxRect(0, 0, 700, 300));
    mBench->SetSize(wxRect(0, 400, 700, 300));
    Run("(setq s \"ab\")\n(dotimes (i 19) (setq s (strcat s s)))\ns\n", false);
    auto* bar = static_cast<ProjectStatusBar*>(mProject->GetStatusBar());
    const wxString value = bar->GetStatusText(0);
    ASSERT_GT(value.length(), 1000000u);
    ASSERT_TRUE(value.StartsWith("Nyquist script returned: abab")) << value.Left(80);

    const wxString shown = bar->GetShownText(0);
    EXPECT_TRUE(shown.StartsWith("Nyquist script returned: abab")) << shown;
    EXPECT_TRUE(shown.EndsWith("...") || shown.EndsWith(wxString::FromUTF8("\xE2\x80\xA6")))
        << shown;
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    wxClientDC measure(bar);
    measure.SetFont(bar->GetFont());
    EXPECT_LE(measure.GetTextExtent(shown).x, field.width);

    // On the screen: the empty last field is all background; the value stays in its own field.
    Settle();
    wxRect last;
    ASSERT_TRUE(bar->GetFieldRect(2, last));
    last.Deflate(3);
    const wxRect onScreen(bar->ClientToScreen(last.GetTopLeft()), last.GetSize());
    wxScreenDC screen;
    wxBitmap picture(onScreen.GetSize());
    {
        wxMemoryDC memory(picture);
        ASSERT_TRUE(
            memory.Blit(0, 0, onScreen.width, onScreen.height, &screen, onScreen.x, onScreen.y));
    }
    const wxImage image = picture.ConvertToImage();
    int differing = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            differing += image.GetRed(x, y) != image.GetRed(0, 0) ||
                         image.GetGreen(x, y) != image.GetGreen(0, 0);
        }
    }
    EXPECT_EQ(0, differing) << "something is drawn in the empty field";

    const std::string name = NameOfThe(mProject, ATK_ROLE_STATUSBAR);
    EXPECT_LE(name.size(), 2 * ProjectStatusBar::kReadLimit) << name.size();
    EXPECT_EQ(0u, name.find("Nyquist script returned: abab")) << name.substr(0, 80);
    EXPECT_NE(std::string::npos, name.find("\xE2\x80\xA6; No audio"));
    ASSERT_FALSE(mAnnounced.empty());
    EXPECT_LE(mAnnounced.back().size(), 2 * ProjectStatusBar::kReadLimit);
}

// The waveform view names itself through this helper whenever its clip changes; a plain
// window stands in for it here.
TEST_F(AccessibilityTest, AWaveformViewIsNamedAndDescribedByItsClip) {
    auto* view = new wxWindow(mProject, wxID_ANY);
    struct Case {
        const char* clip;
        const char* description;
    };
    const Case cases[] = {
        {"", "no audio"},
        {"chord.wav, 44100 Hz, stereo, 2.500 s", "chord.wav, 44100 Hz, stereo, 2.500 s"},
        {"", "no audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        DescribeWaveformView(view, c.clip);
        AtkObject* accessible = AccessibleOf(view);
        EXPECT_EQ("Waveform", Text(atk_object_get_name(accessible)));
        EXPECT_EQ(c.description, Text(atk_object_get_description(accessible)));
    }
    view->Destroy();
}

// The project's own waveform view, as its clip comes and goes.
TEST_F(AccessibilityTest, TheProjectsWaveformViewDescribesItsClip) {
    WaveformView* view = mProject->GetWaveformView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("Waveform", Text(atk_object_get_name(AccessibleOf(view))));
    EXPECT_EQ("no audio", Text(atk_object_get_description(AccessibleOf(view))));
    auto clip = std::make_shared<Clip>(std::vector<std::vector<float>>{std::vector<float>(22050)},
                                       44100, "tone");
    mProject->ChangeClip(clip, "Import");
    EXPECT_EQ(clip->Describe().utf8_string(), Text(atk_object_get_description(AccessibleOf(view))));
    mProject->ChangeClip(nullptr, "Clear");
    EXPECT_EQ("no audio", Text(atk_object_get_description(AccessibleOf(view))));

    // A run that makes a sound: the tree tells what the project now holds, as the bar does.
    Run("(abs-env (osc 69 0.5))\n", false);
    ASSERT_NE(nullptr, mProject->GetClip());
    const std::string made = mProject->GetClip()->Describe().utf8_string();
    EXPECT_NE(std::string::npos, made.find("0.500 s")) << made;
    EXPECT_EQ(made, Text(atk_object_get_description(AccessibleOf(view))));
    EXPECT_NE(std::string::npos, NameOfThe(mProject, ATK_ROLE_STATUSBAR).find(made));
}

}  // namespace
