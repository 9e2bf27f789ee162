// Run > Evaluate in the workbench through the real interpreter: which piece a caret or a
// selection evaluates, that only the script's definitions before it run (quietly), the value
// line as the interpreter prints values, bounded; a sound value described and plotted while
// the project's clip and its undo stay as they were; Stop; and a hostile script.
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "host/NyquistEffect.h"
#include "host/Project.h"
#include "host/audio/Clip.h"
#include "host/audio/ClipHistory.h"
#include "tests/support/BenchTest.h"
#include "tests/support/Processes.h"

namespace {

class EvaluateTest : public BenchTest {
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

    // Puts `script` in the editor, selects [from, to) (the caret at `to`) and evaluates;
    // returns the output of this evaluation alone.
    wxString Evaluate(const wxString& script, long from, long to) {
        p->OutputView()->ChangeValue("");
        p->ScriptEditor()->SetValue(script);
        p->ScriptEditor()->SetSelection(from, to);
        p->Command(IDM_RUN_EVALUATE);
        Settle();
        return p->OutputView()->GetValue();
    }
    wxString EvaluateAt(const wxString& script, long caret) {
        return Evaluate(script, caret, caret);
    }
    // The position of the `nth` (from 0) occurrence of `what` in `script`, plus `offset`.
    static long At(const wxString& script, const wxString& what, long offset = 0, int nth = 0) {
        size_t at = script.find(what);
        for (int i = 0; i < nth && at != wxString::npos; ++i) {
            at = script.find(what, at + 1);
        }
        EXPECT_NE(wxString::npos, at) << what;
        return long(at) + offset;
    }

    SonavelProject* project = nullptr;
    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;

  private:
    std::set<int> mChildrenBefore;
};

const wxString kScript =
    "(defun twice (x) (* 2 x))\n"
    "(print \"not run\")\n"
    "(setq base 10)   ; a comment\n"
    "\n"
    "(list (twice 3) (+ base 1))\n"
    "'(a b)\n"
    "(defun later () 'later)\n";

TEST_F(EvaluateTest, TheCaretOrTheSelectionChoosesWhatIsEvaluated) {
    const wxString& s = kScript;
    struct Case {
        const char* where;
        long from, to;
        const char* output;  // all the evaluation shows
    };
    const long list = At(s, "(list");
    const Case cases[] = {
        {"inside a form", list + 3, list + 3, "=> (6 11)\n"},
        {"in a nested form", At(s, "(twice 3)", 2), At(s, "(twice 3)", 2), "=> (6 11)\n"},
        {"right after a form", At(s, "1))", 3), At(s, "1))", 3), "=> (6 11)\n"},
        {"right before a form", list, list, "=> (6 11)\n"},
        {"between forms, after a comment", At(s, "\n\n", 1), At(s, "\n\n", 1), "=> 10\n"},
        {"a selection", At(s, "(twice 3)"), At(s, "(twice 3)", 9), "=> 6\n"},
        {"a selection of two forms", At(s, "(setq"), At(s, "\n'(a b)"), "=> (6 11)\n"},
        {"a symbol selected", At(s, "base 1)"), At(s, "base 1)", 4), "=> 10\n"},
        {"a quoted list", At(s, "'(a b)", 6), At(s, "'(a b)", 6), "=> (A B)\n"},
        {"a definition", At(s, "(defun later", 3), At(s, "(defun later", 3), "=> LATER\n"},
        {"a print", At(s, "(print", 1), At(s, "(print", 1), "\"not run\"\n=> \"not run\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(c.output, Evaluate(s, c.from, c.to).utf8_string());
        EXPECT_FALSE(p->IsRunning());
        EXPECT_EQ(nullptr, p->RunEffect());
    }
}

TEST_F(EvaluateTest, OnlyTheDefinitionsBeforeThePieceRunAndQuietly) {
    // A definition's output is kept back; a form that is no definition never runs; a
    // definition after the piece is not seen.
    const wxString script =
        "(setq seen (progn (print 'quiet) 1))\n"
        "(setq count 0)\n"
        "(setq count (1+ count))\n"
        "(print (setq count 100))\n"
        "(defun helper () (list seen count))\n"
        "(helper)\n"
        "(later)\n"
        "(defun later () 'too-late)\n";
    EXPECT_EQ("=> (1 1)\n", EvaluateAt(script, At(script, "(helper)\n", 8)).utf8_string());
    const wxString late = EvaluateAt(script, At(script, "(later)", 7));
    EXPECT_TRUE(late.Contains("error: unbound function - LATER")) << late;
    EXPECT_FALSE(late.Contains("=>")) << late;
    EXPECT_FALSE(late.Contains("QUIET")) << late;

    // A definition that fails shows what the definitions printed, then its error, located.
    const wxString failing =
        "(setq a (progn (print 'first) 1))\n"
        "(setq b (progn (print 'second) (car 5)))\n"
        "(+ a 1)\n";
    const wxString out = EvaluateAt(failing, failing.length());
    EXPECT_TRUE(out.StartsWith("FIRST\nSECOND\nerror: bad argument type - 5")) << out;
    EXPECT_TRUE(out.Contains("  at line 2: in the top-level form (setq b")) << out;
    EXPECT_FALSE(out.Contains("=>")) << out;
    EXPECT_EQ("(setq b (progn (print 'second) (car 5)))", p->ScriptEditor()->GetStringSelection());

    // An error in a function a definition made names it where the script defines it, with
    // what it was passed, as in a run.
    const wxString called = "(print 'x)\n(defun twice (x)\n  (* 2 x))\n(list (twice \"a\"))\n";
    const wxString where = EvaluateAt(called, called.length() - 1);
    EXPECT_TRUE(where.Contains("error: bad argument type - \"a\"")) << where;
    EXPECT_TRUE(where.Contains("  at line 2: in TWICE (x = \"a\")\n")) << where;
    EXPECT_TRUE(where.Contains("  at line 4: in the top-level form (list (twice \"a\"))")) << where;
    EXPECT_EQ("(defun twice (x)\n  (* 2 x))", p->ScriptEditor()->GetStringSelection());
}

TEST_F(EvaluateTest, ValuesArePrintedAsTheInterpreterPrintsThemAndBounded) {
    struct Case {
        const char* form;
        const char* line;
    };
    // As `ny` prints them (measured).
    const Case cases[] = {
        {"(list 1 \"a\nb\" #\\a 'x '|odd sym| 1.5 0.1 ''y (vector 1 2) 1e30 (cons 1 2) nil t)",
         "=> (1 \"a\\nb\" #\\a X |odd sym| 1.5 0.1 (QUOTE Y) #(1 2) 1e+30 (1 . 2) NIL T)\n"},
        {"(format nil \"a~ab\" (code-char 1))", "=> \"a\\001b\"\n"},
        {"nil", "=> NIL\n"},
        // What the piece printed comes first; the value line is a line of its own.
        {"(princ \"no line end\")", "no line end\n=> \"no line end\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.line, EvaluateAt(c.form, 0).utf8_string());
    }

    // A circular list and a huge one cost no more than a short one; the line is cut, the
    // whole is there on demand.
    using Clock = std::chrono::steady_clock;
    const wxString circular = "(let ((c (list 1 2 3))) (rplacd (cddr c) c) c)";
    const Clock::time_point start = Clock::now();
    const wxString line = EvaluateAt(circular, 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(line.StartsWith("=> (1 2 3 1 2 3 1 2 3")) << line;
    EXPECT_TRUE(line.EndsWith("...\n")) << line;
    EXPECT_LT(line.length(), 300u);
    EXPECT_TRUE(p->Enabled(IDM_SHOW_VALUE, false));
    EvaluateAt("(car 5)", 0);
    EXPECT_FALSE(p->Enabled(IDM_SHOW_VALUE, true)) << "a failed piece kept the last value";

    const wxString deep = EvaluateAt("(let ((c (list 1))) (rplaca c c) c)", 0);
    EXPECT_TRUE(deep.StartsWith("=> ((((((")) << deep;
    const wxString huge = EvaluateAt("(let (l) (dotimes (i 300000) (setq l (cons i l))) l)", 0);
    EXPECT_TRUE(huge.StartsWith("=> (299999 299998")) << huge;
    EXPECT_TRUE(huge.EndsWith("...\n")) << huge;
}

TEST_F(EvaluateTest, ASoundValueIsDescribedAndPlottedAndNeverReachesTheProject) {
    std::vector<std::vector<float>> samples(1, std::vector<float>(4410, 0.25f));
    auto clip = std::make_shared<const Clip>(std::move(samples), 44100.0, "clip");
    project->StartWithClip(clip);
    project->ChangeClip(
        std::make_shared<const Clip>(std::vector<std::vector<float>>(1, std::vector<float>(8820)),
                                     44100.0, "clip"),
        "Edit");
    const ClipPtr before = project->GetClip();
    const size_t stepsBefore = project->GetHistory().GetStepsBack();

    // Time 0 to 1 spans the clip (0.2 s), as in a run.
    const wxString script = "(setq gain 0.5)\n(mult gain (osc 60 0.5))\n";
    const wxString out = EvaluateAt(script, script.length());
    EXPECT_TRUE(out.StartsWith("=> #<Sound: #")) << out;
    EXPECT_TRUE(out.Contains("(mono, 44100 Hz, 0.100 s, peak 0.5)\n")) << out;
    EXPECT_EQ(before, project->GetClip());
    EXPECT_EQ(stepsBefore, project->GetHistory().GetStepsBack());
    EXPECT_FALSE(project->GetHistory().CanRedo());
    ASSERT_NE(nullptr, p->Plots());
    ASSERT_EQ(1u, p->Plots()->GetPlotCount());
    EXPECT_GT(p->Plots()->GetPlot(0)->Size(), 100u);
    EXPECT_NEAR(0.5, p->Plots()->GetPlot(0)->maxValue, 0.01);
    EXPECT_FALSE(out.Contains("s-plot")) << out;

    // *track* and len are the clip's, as in a run; an array of two sounds is stereo.
    EXPECT_EQ("=> 8820\n", EvaluateAt("len", 0).utf8_string());
    const wxString stereo = EvaluateAt("(vector *track* (osc 60 0.25))", 0);
    EXPECT_TRUE(stereo.StartsWith("=> #(#<Sound: #")) << stereo;
    EXPECT_TRUE(stereo.Contains("(stereo, 44100 Hz, 0.200 s, peak 0.99")) << stereo;
    EXPECT_EQ(2u, p->Plots()->GetPlotCount());
    EXPECT_EQ(before, project->GetClip());
    EXPECT_EQ(stepsBefore, project->GetHistory().GetStepsBack());
}

TEST_F(EvaluateTest, StopEndsAnEvaluationAsItEndsARun) {
    using Clock = std::chrono::steady_clock;
    const wxString script = "(defun spin () (loop))\n(progn (print 'going) (spin))\n";
    p->OutputView()->ChangeValue("");
    p->ScriptEditor()->SetValue(script);
    p->ScriptEditor()->SetInsertionPoint(script.length());
    Clock::time_point stoppedAt{};
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (stoppedAt == Clock::time_point{} && p->OutputView()->GetValue().Contains("GOING")) {
            EXPECT_TRUE(p->IsRunning());
            EXPECT_FALSE(p->Enabled(IDM_RUN_EVALUATE, true));
            stoppedAt = Clock::now();
            p->Command(IDM_RUN_STOP);
        }
    });
    user.Start(20);
    p->Command(IDM_RUN_EVALUATE);
    const Clock::time_point returned = Clock::now();
    user.Stop();
    ASSERT_NE(Clock::time_point{}, stoppedAt) << "the piece's first line never arrived";
    EXPECT_LT(returned - stoppedAt, std::chrono::seconds(1));
    EXPECT_FALSE(p->OutputView()->GetValue().Contains("=>"));
    EXPECT_EQ(nullptr, p->RunEffect());
    EXPECT_FALSE(p->IsRunning());
    EXPECT_TRUE(p->Enabled(IDM_RUN_EVALUATE, false));
}

TEST_F(EvaluateTest, AScriptThatRedefinesWhatThePrinterCallsStillGetsItsValue) {
    const wxString script =
        "(defun length (x) 0)\n"
        "(defmacro loop (&rest body) nil)\n"
        "(defun car (x) 'mine)\n"
        "(list 1 2 (list 3))\n";
    EXPECT_EQ("=> (1 2 (3))\n", EvaluateAt(script, script.length()).utf8_string());
    // A piece that prints what looks like the value line is only printing.
    EXPECT_EQ("=> 1\n=> 2\n", EvaluateAt("(progn (format t \"=> 1~%\") 2)", 0).utf8_string());
}

TEST_F(EvaluateTest, CtrlEnterInTheScriptEvaluatesAndLeavesTheTextAsItWas) {
    const wxString script = "(setq x 4)\n(* x x)";
    p->OutputView()->ChangeValue("");
    p->ScriptEditor()->SetValue(script);
    ASSERT_TRUE(Focus(p->ScriptEditor()));
    p->ScriptEditor()->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN, wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([this] { return p->OutputView()->GetValue() == "=> 16\n"; }))
        << p->OutputView()->GetValue() << "|" << p->ScriptEditor()->GetValue();
    EXPECT_EQ(script, p->ScriptEditor()->GetValue());
}

TEST_F(EvaluateTest, NothingToEvaluateOrAnOpenFormIsSaidAndNothingRuns) {
    const wxString none = EvaluateAt("  ; only a comment\n", 3);
    EXPECT_TRUE(none.Contains("no form to evaluate")) << none;
    const wxString open = EvaluateAt("(print 1)\n(list 1 (+ 2\n", 12);
    EXPECT_TRUE(open.Contains("not closed")) << open;
    const wxString selection = Evaluate("(print (list 1 2))", 0, 9);
    EXPECT_TRUE(selection.Contains("does not read whole")) << selection;
}

}  // namespace
