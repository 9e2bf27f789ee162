// Errors that point at the code, in the workbench through the real interpreter: what Go's
// balance check and a failed run select and say, the links of the output view, and Next Error
// and Previous Error; and that a run without an error is what it was without any of it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "host/audio/Clip.h"
#include "host/text/LispString.h"
#include "run/NyqRedirector.h"
#include "tests/support/BenchTest.h"
#include "tests/support/Processes.h"

namespace {

class ErrorLocationTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        SetNyquistInterpreter("");
        project = new SonavelProject("project");
        SetActiveProject(project);
        project->Show();
        w = MakeWindow();
        p = std::make_unique<KettovaProbe>(w);
        mChildrenBefore = Children();
    }
    void TearDown() override {
        EXPECT_EQ(Children(), mChildrenBefore) << "a process of a run outlived it";
        SetActiveProject(nullptr);
        BenchTest::TearDown();
    }

    // Puts `script` in the editor and chooses Go; returns the output of this run alone.
    wxString Go(const wxString& script) {
        p->OutputView()->ChangeValue("");
        p->ScriptEditor()->SetValue(script);
        p->Command(IDM_RUN_GO);
        Settle();
        return p->OutputView()->GetValue();
    }
    wxString Selected() const { return p->ScriptEditor()->GetStringSelection(); }
    // The lines of the output view that name a location.
    std::vector<wxString> LocationLines() const {
        std::vector<wxString> lines;
        for (const wxString& line : wxStringTokenize(p->OutputView()->GetValue(), "\n")) {
            if (line.StartsWith("  at line ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Chooses line `line` of the output view as a double click or Enter does.
    void Choose(long line) {
        wxCommandEvent event(wxEVT_NYQ_LINE_CHOSEN, IDC_OUTPUT_TEXT);
        event.SetEventObject(p->OutputView());
        event.SetInt(int(line));
        p->OutputView()->ProcessWindowEvent(event);
    }
    long LineOf(const wxString& text) const {
        const wxArrayString lines = wxSplit(p->OutputView()->GetValue(), '\n', '\0');
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == text) {
                return long(i);
            }
        }
        return -1;
    }

    SonavelProject* project = nullptr;
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
    std::set<int> mChildrenBefore;
};

TEST_F(ErrorLocationTest, EachErrorIsSelectedNamedAndWalked) {
    struct Case {
        const char* name;
        const wchar_t* script;
        const char* error;                    // the interpreter's line ("" for none)
        std::vector<const wchar_t*> located;  // the selection after the run, then F4's
        std::vector<const char*> lines;       // the location lines
        bool ran;                             // false: the balance check stopped Go
    };
    const Case cases[] = {
        {"unbound variable in a top-level form",
         L"(setq base 440)\n(print (* 2 freq))\n(print 'never)\n",
         "error: unbound variable - FREQ",
         {L"(print (* 2 freq))"},
         {"  at line 2: in the top-level form (print (* 2 freq))"},
         true},
        {"unbound function called from a top-level form",
         L"(format t \"about to call~%\")\n(print (twice 21))\n",
         "error: unbound function - TWICE",
         {L"(print (twice 21))"},
         {"  at line 2: in the top-level form (print (twice 21))"},
         true},
        {"in a function of the script called from another of its functions",
         L"(defun thrice (x)\n  (car x))\n(defun twice (x) (* 2 (thrice x)))\n\n"
         L"(print (twice 21))\n",
         "error: bad argument type - 21",
         {L"(defun thrice (x)\n  (car x))", L"(print (twice 21))"},
         {"  at line 1: in THRICE (x = 21)",
          "  at line 5: in the top-level form (print (twice 21))"},
         true},
        {"wrong argument type in a library function, called from the script",
         L"(defun tone (pitch) (osc pitch 0.1))\n(print 1)\n(tone \"a\")\n",
         "error: In OSC, 1st argument (pitch) must be a step number, got \"a\", a STRING",
         {L"(defun tone (pitch) (osc pitch 0.1))", L"(tone \"a\")"},
         {"  at line 1: in TONE (pitch = \"a\")",
          "  at line 3: in the top-level form (tone \"a\")"},
         true},
        {"wrong argument type in a library function, called at top level",
         L"(print 1)\n(osc \"a\" 0.1)\n",
         "error: In OSC, 1st argument (pitch) must be a step number, got \"a\", a STRING",
         {L"(osc \"a\" 0.1)"},
         {"  at line 2: in the top-level form (osc \"a\" 0.1)"},
         true},
        {"(error \"message\" 42)",
         L"(print 1)\n(error \"message\" 42)\n",
         "error: message - 42",
         {L"(error \"message\" 42)"},
         {"  at line 2: in the top-level form (error \"message\" 42)"},
         true},
        {"a ')' too many", L"(print 1))\n(print 2)\n", "", {L")"}, {}, false},
        {"a '(' never closed, parens in a string and a comment counting for nothing",
         L"(print \"(\") ; (\n(defun f (x)\n  (* x 2)\n(print (f 1))\n",
         "",
         {L"("},
         {},
         false},
        {"a stray carriage return starts a line",
         L"(print 1)\r(print (car 7))\n",
         "error: bad argument type - 7",
         {L"(print (car 7))"},
         {"  at line 2: in the top-level form (print (car 7))"},
         true},
        {"character literals and escapes read as the interpreter reads them",
         L"(princ #\\()\n(print \"say \\\"(\\\"\")\n(print 'a\\(b)\n(car 1)\n",
         "error: bad argument type - 1",
         {L"(car 1)"},
         {"  at line 4: in the top-level form (car 1)"},
         true},
        {"an atom at the end",
         L"(print 1)\n(setq s 3)\nsound\n",
         "error: unbound variable - SOUND",
         {L"sound"},
         {"  at line 3: in the top-level form sound"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString output = Go(c.script);
        NyqTextCtrl* editor = p->ScriptEditor();
        EXPECT_EQ(c.located[0], Selected());
        EXPECT_EQ(c.script, editor->GetValue()) << "the script was changed";
        if (c.ran) {
            EXPECT_TRUE(output.Contains(wxString(c.error) + "\n")) << output;
            EXPECT_EQ(std::vector<wxString>(c.lines.begin(), c.lines.end()), LocationLines());
            // Right after the error's line.
            if (!c.lines.empty()) {
                EXPECT_TRUE(output.Contains(wxString(c.error) + "\n" + c.lines[0])) << output;
            }
        } else {
            EXPECT_TRUE(output.StartsWith("Unbalanced: ")) << output;
            EXPECT_EQ(1, long(wxSplit(output, '\n', '\0').size()) - 1) << output;
        }
        // F4 walks the locations in order and wraps; Shift+F4 goes back.
        ASSERT_TRUE(p->Enabled(IDM_NEXT_ERROR, false));
        ASSERT_TRUE(p->Enabled(IDM_PREVIOUS_ERROR, false));
        const size_t n = c.located.size();
        for (size_t step = 1; step <= n; ++step) {
            p->Command(IDM_NEXT_ERROR);
            EXPECT_EQ(c.located[step % n], Selected()) << "F4 number " << step;
        }
        p->Command(IDM_PREVIOUS_ERROR);
        EXPECT_EQ(c.located[n - 1], Selected());
        p->Command(IDM_PREVIOUS_ERROR);
        EXPECT_EQ(c.located[(2 * n - 2) % n], Selected());
        // The location lines and the error line are links.
        editor->SetSelection(0, 0);
        for (size_t k = 0; k < c.lines.size(); ++k) {
            Choose(LineOf(c.lines[k]));
            EXPECT_EQ(c.located[k], Selected()) << c.lines[k];
        }
        if (*c.error) {
            editor->SetSelection(0, 0);
            Choose(LineOf(c.error));
            EXPECT_EQ(c.located[0], Selected());
        }
        // Other lines are no links: the empty last line, the run's first line.
        editor->SetSelection(0, 0);
        Choose(p->OutputView()->GetNumberOfLines() - 1);
        EXPECT_EQ("", Selected());
        if (c.ran && LineOf(c.error) != 0) {
            Choose(0);
            EXPECT_EQ("", Selected());
        }
    }
}

// From the keyboard: F4 and Shift+F4 in the script, Enter on a line of the output view.
TEST_F(ErrorLocationTest, KeysWalkTheLocations) {
    Go("(defun f (x) (car x))\n(print (f 2))\n");
    ASSERT_EQ("(defun f (x) (car x))", Selected());
    ASSERT_TRUE(Focus(p->ScriptEditor()));
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_F4);
    sim.KeyUp(WXK_F4);
    EXPECT_TRUE(WaitFor([&] { return Selected() == "(print (f 2))"; })) << Selected();
    sim.KeyDown(WXK_F4, wxMOD_SHIFT);
    sim.KeyUp(WXK_F4, wxMOD_SHIFT);
    EXPECT_TRUE(WaitFor([&] { return Selected() == "(defun f (x) (car x))"; })) << Selected();
    NyqTextCtrl* output = p->OutputView();
    ASSERT_TRUE(Focus(output));
    output->SetInsertionPoint(
        output->GetLineStart(LineOf("  at line 2: in the top-level form (print (f 2))")) + 3);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return Selected() == "(print (f 2))"; })) << Selected();
    EXPECT_EQ(p->ScriptEditor(), wxWindow::FindFocus());
}

TEST_F(ErrorLocationTest, LinesAndColumnsAreTheTextViewsOwn) {
    // The balance check's place against the control's own count of lines and columns.
    const wxString script =
        wxString::FromUTF8("(print 1)\r(print 2)\r\n(a \xC3\xA9\xF0\x9F\x98\x80\n (b\n");
    Go(script);
    long from = 0, to = 0, column = 0, line = 0;
    p->ScriptEditor()->GetSelection(&from, &to);
    ASSERT_TRUE(p->ScriptEditor()->PositionToXY(from, &column, &line));
    EXPECT_EQ(wxString::Format("Unbalanced: the \"(\" at line %ld, column %ld is never closed.\n",
                               line + 1, column + 1),
              p->OutputView()->GetValue());
    EXPECT_EQ(2, line);
}

TEST_F(ErrorLocationTest, LocationsFollowEditsAndGoWithTheirText) {
    Go("(defun thrice (x) (car x))\n(defun twice (x) (* 2 (thrice x)))\n(print (twice 21))\n");
    ASSERT_EQ("(defun thrice (x) (car x))", Selected());
    NyqTextCtrl* editor = p->ScriptEditor();
    // Lines typed above move the locations with their text.
    editor->SetInsertionPoint(0);
    editor->WriteText(";; first\n;; second\n");
    p->Command(IDM_NEXT_ERROR);
    EXPECT_EQ("(print (twice 21))", Selected());
    p->Command(IDM_NEXT_ERROR);
    EXPECT_EQ("(defun thrice (x) (car x))", Selected());
    // The top-level form deleted: F4 walks what is left.
    const long at = editor->GetValue().Find("(print (twice 21))");
    editor->Remove(at, at + 18);
    p->Command(IDM_NEXT_ERROR);
    EXPECT_EQ("(defun thrice (x) (car x))", Selected());
    EXPECT_TRUE(p->Enabled(IDM_NEXT_ERROR, false));
    // A new text (New, Open): nothing is left to walk.
    editor->SetValue("(print 3)\n");
    EXPECT_FALSE(p->Enabled(IDM_NEXT_ERROR, true));
    EXPECT_FALSE(p->Enabled(IDM_PREVIOUS_ERROR, true));
    // A new run without an error leaves none either.
    Go("(print 4)\n");
    EXPECT_FALSE(p->Enabled(IDM_NEXT_ERROR, true));
    EXPECT_TRUE(LocationLines().empty());
}

// Text typed above the forms while the run is going: the location is where the form is now.
TEST_F(ErrorLocationTest, EditsDuringTheRunMoveTheLocation) {
    const wxString go = wxFileName::CreateTempFileName("kettova-go");
    wxRemoveFile(go);
    NyqTextCtrl* editor = p->ScriptEditor();
    editor->SetValue("(print 'ready)\n(loop (if (open " +
                     wxString::FromUTF8(LispString(std::string(go.utf8_str()))) +
                     ") (return)))\n(car 9)\n");
    bool edited = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!edited && p->OutputView()->GetValue().Contains("READY")) {
            edited = true;
            editor->SetInsertionPoint(0);
            editor->WriteText(";; typed during the run\n");
            wxFFile(go, "w").Write("go");
        }
    });
    user.Start(20);
    p->OutputView()->ChangeValue("");
    p->Command(IDM_RUN_GO);
    user.Stop();
    wxRemoveFile(go);
    ASSERT_TRUE(edited);
    EXPECT_EQ("(car 9)", Selected());
    EXPECT_EQ(std::vector<wxString>{"  at line 4: in the top-level form (car 9)"}, LocationLines());
}

// An error in the last form of a script that would return a sound: no sound arrives and the
// project's clip stays as it was.
TEST_F(ErrorLocationTest, AFailedSoundLeavesTheClipAlone) {
    Go("(osc 60 0.05)\n");
    const std::shared_ptr<const Clip> before = project->GetClip();
    ASSERT_NE(nullptr, before) << p->OutputView()->GetValue();
    const wxString output = Go("(defun tone () (osc 72 0.05))\n(mult (tone) (car 5))\n");
    EXPECT_EQ(before, project->GetClip());
    EXPECT_TRUE(output.Contains("error: bad argument type - 5\n")) << output;
    EXPECT_EQ("(mult (tone) (car 5))", Selected());
}

// A run without an error: the same output, value and sound as the host's own run of the same
// script, handed over as it is, byte for byte.
TEST_F(ErrorLocationTest, ARunWithoutAnErrorIsWhatItWasWithout) {
    const wxString script =
        "; prints, defines, returns a sound\n"
        "(format t \"start ~a~%\" (+ 1 2))\n"
        "(defun level (x) (* x 0.5))\n"
        "(defmacro twice (form) (list 'progn form form))\n"
        "(twice (princ \"tw\"))\n"
        "(print (list 'a \"b\" 3.5 (level 4)))\n"
        "(format *error-output* \"to the error output~%\")\n"
        "(print (errset (car 1) nil))\n"
        "(scale (level 1.0) (osc 60 0.05))\n";
    struct Run {
        wxString output, status;
        std::vector<float> samples;
        double rate = 0;
    };
    auto take = [&](Run& run) {
        run.status = project->GetStatusBar()->GetStatusText();
        const std::shared_ptr<const Clip> clip = project->GetClip();
        ASSERT_NE(nullptr, clip) << run.output;
        run.samples = clip->GetSamples(0);
        run.rate = clip->GetRate();
    };
    // Without: the script as the host's effect, as Go applied it before.
    Run without;
    {
        p->OutputView()->ChangeValue("");
        NyquistEffect effect("Kettova");
        const wxString& id = EffectManager::Get().RegisterEffect(&effect);
        effect.SetCommand(script);
        effect.RedirectOutput();
        {
            NyqRedirector redirector(p->OutputView());
            EXPECT_TRUE(project->OnEffect(id, 0));
        }
        EffectManager::Get().UnregisterEffect(id);
        without.output = p->OutputView()->GetValue();
        take(without);
    }
    project->StartWithClip(nullptr);
    Run with;
    with.output = Go(script);
    take(with);
    EXPECT_EQ(without.output, with.output);
    EXPECT_EQ(without.status, with.status);
    EXPECT_EQ(without.rate, with.rate);
    EXPECT_EQ(without.samples, with.samples);
    EXPECT_FALSE(p->Enabled(IDM_NEXT_ERROR, true));
}

}  // namespace
