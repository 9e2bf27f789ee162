// What Kettova adds to a run, through the real interpreter: the script handed to the host runs
// the user's forms as the host would, the parts features add take effect, marks come back
// during the run, and the private folder is gone after it, also when the run is stopped.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>

#include "host/text/LispString.h"
#include "run/ErrorLocator.h"
#include "run/RunAdditions.h"
#include "tests/support/EffectRun.h"

namespace {

// lstat looks at the path itself, so a symbolic link counts as there even when what it points to
// is gone.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

class RunAdditionsTest : public EffectRunTest {
  protected:
    // Runs `script` with Kettova's additions as the workbench does.
    Outcome RunWith(RunAdditions& additions, const wxString& script,
                    const std::function<void(NyquistEffect&)>& during = {}) {
        // Open makes the run's folder and must come before BuildCommand, which wraps the script in
        // the additions' parts. Failures are EXPECTs, not ASSERTs, so the run still goes on and
        // the test reports all it can. The filter takes the marks out of the output as it arrives
        // and hands each to its kind; End then runs the end hooks and the folder goes.
        std::string why;
        EXPECT_TRUE(additions.Open(&why)) << why;
        std::string command;
        EXPECT_TRUE(additions.BuildCommand(std::wstring_view(script.wc_str(), script.length()),
                                           &command, &why))
            << why;
        const Outcome outcome =
            RunEffect(wxString::FromUTF8(command), during, true, &additions.Filter());
        additions.End(outcome.ok);
        return outcome;
    }
    // Each case compares two runs' output, so the view is emptied before each run and neither
    // starts with the other's text.
    void ClearView() { mView->ChangeValue(""); }

    // Runs `script` with location tracking, its chunks planned as the workbench plans them.
    Outcome RunTracked(const std::wstring& script, std::vector<std::string>* wheres,
                       std::string* tailAtMark = nullptr) {
        // The chunks are planned as the workbench plans them: the script goes into a gap text, its
        // parens are indexed, and the breaks PlanChunks finds go to TrackLocations. Each where
        // mark's payload is recorded in order, and when tailAtMark is given it gets the output
        // seen just before that mark.
        RunAdditions additions;
        GapText scan;
        scan.Assign(script);
        ParenMap opens, closes;
        ParenIndex index(opens, closes);
        index.Refresh(scan);
        additions.TrackLocations(PlanChunks(index, scan).breaks);
        additions.AddMarkKind(RunAdditions::kWhereMark, [&](const std::string& payload) {
            wheres->push_back(payload);
            if (tailAtMark) {
                *tailAtMark = additions.OutputBeforeMark();
            }
        });
        return RunWith(additions, script);
    }
};

// No part is added here: BuildCommand's wrapping alone must leave output, status and success as a
// plain run of the same script has them, also for empty scripts, read errors and errors.
TEST_F(RunAdditionsTest, TheUserFormsRunAsTheHostWouldRunThem) {
    struct Case {
        const char* name;
        const wchar_t* script;
    };
    const Case cases[] = {
        {"forms in order", L"(setq a 20)\n(defun f (x) (+ x a 1))\n(print (f 21))\n(f 1)\n"},
        {"a string value and text", L"(format t \"\u00e9t\u00e9~%\")\n\"caf\u00e9\"\n"},
        {"nothing at all", L""},
        {"comments only", L"; nothing\n#| here |#\n"},
        {"an error stops the run", L"(print 1)\n(car 5)\n(print 2)\n"},
        {"a read error", L"(print 1)\n(print #z)\n(print 2)\n"},
        {"return at top level", L"(print 1)\n(return 9)\n(print 2)\n"},
        {"a value printed on a line of its own", L"(princ \"no newline\")\n'(a \"b\" 3)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearView();
        const Outcome plain = RunEffect(c.script);
        ClearView();
        RunAdditions additions;
        const Outcome added = RunWith(additions, c.script);
        EXPECT_EQ(plain.output, added.output);
        EXPECT_EQ(plain.status, added.status);
        EXPECT_EQ(plain.ok, added.ok);
    }
}

// With locations tracked, a run prints what it prints without them, also when it fails, when
// the script catches errors itself, writes to *error-output* or enters its own break loop.
TEST_F(RunAdditionsTest, TrackedRunsPrintWhatPlainRunsPrint) {
    struct Case {
        const char* name;
        const wchar_t* script;
        // Only the payload's first strlen(where) characters are compared, up to and with its tab,
        // so the message after it may say anything; an empty where expects no mark.
        const char* where;  // the mark's payload up to its message, "" for none
    };
    const Case cases[] = {
        {"no error", L"(defun f (x) (* x 2))\n(print (f 21))\n(f 1)\n", ""},
        {"unbound variable", L"(print 1)\n(print freq)\n(print 2)\n", "0 2\t"},
        {"in a function of a function",
         L"(defun thrice (x) (car x))\n(defun twice (x) (* 2 (thrice x)))\n"
         L"(print (errset (twice 3) nil))\n(print (twice 21))\n",
         "0 4\t"},
        {"error with an argument", L"(error \"message ~a\" 42)\n", "0 1\t"},
        {"a continuable error", L"(cerror \"go on\" \"bad\" 3)\n", "0 1\t"},
        {"a read error", L"(print 1)\n(print #z)\n", "0 2\t"},
        {"after an atom", L"(setq x 1)\nx\n(car 2)\n", "1 2\t"},
        {"caught errors and *error-output*",
         L"(format t \"out~%\")\n(format *error-output* \"err~%\")\n"
         L"(print (errset (car 1) t))\n(print (errset (car 2) nil))\n(format t \"end~%\")\n",
         ""},
        {"*breakenable* set off by the script", L"(setq *breakenable* nil)\n(car 3)\n", "0 2\t"},
        {"the stack overflows", L"(defun deep (n) (+ 1 (deep n)))\n(deep 0)\n", "0 2\t"},
        {"the script's own break, where nothing answers", L"(print 1)\n(break)\n(print 2)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearView();
        const Outcome plain = RunEffect(c.script);
        ClearView();
        std::vector<std::string> wheres;
        // The same script, now with location tracking; nothing the tracking adds may show in the
        // output compared next.
        const Outcome tracked = RunTracked(c.script, &wheres);
        EXPECT_EQ(plain.output, tracked.output);
        // The script's own cerror is never continued, so its message is not printed again
        // for the host: the host's status says the script failed, without the message.
        if (!wcsstr(c.script, L"cerror")) {
            EXPECT_EQ(plain.status, tracked.status);
        } else {
            EXPECT_TRUE(plain.status.StartsWith("Nyquist error"));
            EXPECT_EQ("The Nyquist script failed", tracked.status);
        }
        EXPECT_EQ(plain.ok, tracked.ok);
        if (*c.where) {
            ASSERT_EQ(1u, wheres.size());
            EXPECT_EQ(c.where, wheres[0].substr(0, std::strlen(c.where)));
        } else if (!wheres.empty()) {
            // A break loop with nothing to read ends the interpreter: the run stops there.
            EXPECT_EQ(std::string("0 2\t"), wheres[0].substr(0, 4)) << wheres[0];
        }
    }
}

// Scripts that once broke the additions: each prints through them what it prints without
// them, ends as it ends, and leaves the run's status as it was.
TEST_F(RunAdditionsTest, HostileScriptsPrintWhatPlainRunsPrint) {
    struct Case {
        const char* name;
        const wchar_t* script;
    };
    const Case cases[] = {
        {"a failing call with a big argument",
         L"(setq big nil)\n(dotimes (i 200000) (setq big (cons i big)))\n"
         L"(defun walk (lst n) (if (= n 0) (car 'x) (walk lst (1- n))))\n(walk big 30)\n"},
        {"a circular argument",
         L"(setq c (list 1 2 3))\n(progn (rplacd (cddr c) c) nil)\n"
         L"(defun f (x) (error \"boom\"))\n(f c)\n"},
        {"a flood on *error-output*, then an error",
         L"(dotimes (i 60000) (format *error-output* \"warning ~a~%\" i))\n(car 1)\n"},
        {"*error-output* in order",
         L"(format t \"A~%\")\n(format *error-output* \"progress~%\")\n"
         L"(format t \"B~%\")\n(car 2)\n"},
        {"the script redefines what Kettova calls",
         L"(defun 1+ (x) (- x 1))\n(defun subseq (&rest a) nil)\n(defun string-search (&rest a) "
         L"nil)\n(defmacro loop (&rest body) nil)\n(defun make-string-output-stream () 'mine)\n"
         L"(print 'here)\n(car 5)\n"},
        {"an unbound variable after the script redefined things",
         L"(defun 1+ (x) (- x 1))\n(print undefined-thing)\n"},
        {"*error-output* rebound around an errset",
         L"(format *error-output* \"warn 1~%\")\n(setq s (make-string-output-stream))\n"
         L"(progv '(*error-output*) (list s) (errset (car 1) nil))\n"
         L"(print (get-output-stream-string s))\n(print 'end)\n"},
        {"error texts that look like the break loop's",
         L"(print (errset (error \"x\nbreak: y\nif continued: z\") nil))\n"
         L"(print (errset (error (format nil \"~a\" (code-char 1))) nil))\n(print 'ok)\n"
         L"(error \"first line\nsecond line\")\n"},
        {"a caught error, then an uncaught one",
         L"(defun f (x) (car x))\n(print (errset (f 1)))\n(f 2)\n"},
        {"a script that prints the break loop's words",
         L"(format t \"if continued: not really~%\")\n(print 1)\n(cerror \"go on\" \"bad\" 3)\n"},
        {"an unbound function", L"(print 1)\n(no-such-function 2)\n(print 3)\n"},
        {"*breakenable* set on inside an errset",
         L"(print (errset (progn (setq *breakenable* t) (car 1)) nil))\n(print 'after)\n"},
        {"a symbol with parens in its name", L"(setq x '|a)\n'(b|)\n(print x)\n(print '|c\"d|)\n"},
        {"exit", L"(format *error-output* \"said~%\")\n(print 1)\n(exit)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearView();
        const Outcome plain = RunEffect(c.script);
        ClearView();
        std::vector<std::string> wheres;
        const Outcome tracked = RunTracked(c.script, &wheres);
        EXPECT_EQ(plain.output, tracked.output);
        // Scripts calling cerror are left out of the status check, since a tracked run reports
        // them as failed without the message, as the test above shows.
        if (!wcsstr(c.script, L"cerror")) {
            EXPECT_EQ(plain.status, tracked.status);
        }
        EXPECT_EQ(plain.ok, tracked.ok);
    }
}

// Names the host's driver reads the script with are the interpreter's own again once the
// script is done: a script that redefines read still ends.
TEST_F(RunAdditionsTest, TheHostsDriverRunsOnAfterTheScriptRedefinedItsNames) {
    std::vector<std::string> wheres;
    // The script redefines read, eval, prin1 and format, then prints AFTER; the run must still end
    // ok, with the 3 of (+ 1 2) in its status and no where mark, since nothing failed.
    const Outcome outcome = RunTracked(
        L"(defun read (&rest a) 5)\n(defun eval (x) x)\n(defun prin1 (&rest a) nil)\n"
        L"(defun format (&rest a) 'mine)\n"
        L"(print 'after)\n(+ 1 2)\n",
        &wheres);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ("AFTER\n", outcome.output);
    EXPECT_TRUE(outcome.status.Contains("3")) << outcome.status;
    EXPECT_TRUE(wheres.empty());
}

// The frames are the uncaught error's, with the arguments as the interpreter printed them; a
// caught error takes none.
TEST_F(RunAdditionsTest, TheFramesAreTheUncaughtErrors) {
    for (const bool caught : {false, true}) {
        SCOPED_TRACE(caught ? "caught, then an error with no break loop" : "uncaught");
        ClearView();
        RunAdditions additions;
        GapText scan;
        // Caught: errset takes f's error, then *breakenable* is set to nil so that (car 2) fails
        // with no break loop, and no frame may be left over from the caught error. Uncaught: car
        // fails inside f called with a string, and the one frame must be F with its argument
        // printed as the interpreter prints it, quotes included.
        const std::wstring script =
            L"(defun f (x) (car x))\n" +
            std::wstring(caught ? L"(progn (print (errset (f 1) nil)) (setq *breakenable* nil) "
                                  L"(car 2))\n"
                                : L"(print (f \"two\"))\n");
        scan.Assign(script);
        ParenMap opens, closes;
        ParenIndex index(opens, closes);
        index.Refresh(scan);
        additions.TrackLocations(PlanChunks(index, scan).breaks);
        std::vector<ScriptFrame> frames;
        // Frames is read inside the handler, while the run still goes on, when the where mark
        // arrives.
        additions.AddMarkKind(RunAdditions::kWhereMark,
                              [&](const std::string&) { frames = additions.Frames(); });
        RunWith(additions, script);
        if (caught) {
            EXPECT_TRUE(frames.empty());
        } else {
            ASSERT_EQ(1u, frames.size());
            EXPECT_EQ("F", frames[0].name);
            EXPECT_EQ(std::vector<std::string>{"\"two\""}, frames[0].args);
        }
    }
}

// A caught error leaves nothing behind in the folder.
TEST_F(RunAdditionsTest, CaughtErrorsLeaveNoHeapOfFiles) {
    RunAdditions additions;
    additions.TrackLocations({});
    size_t files = 0;
    // The hook runs from End while the folder is still there, so it sees what the run left in it;
    // names starting with a dot, which include . and .., are not counted.
    additions.AddEndHook([&](bool) {
        DIR* dir = opendir(additions.Folder().c_str());
        ASSERT_NE(nullptr, dir);
        while (dirent* entry = readdir(dir)) {
            files += entry->d_name[0] != '.';
        }
        closedir(dir);
    });
    // Three hundred caught errors: any file left per error would raise the count past the single
    // copy expected below.
    const Outcome outcome =
        RunWith(additions, "(dotimes (i 300) (errset (car i) nil))\n(print 'done)\n");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ("DONE\n", outcome.output);
    // The copy only.
    EXPECT_EQ(1u, files);
}

TEST_F(RunAdditionsTest, PartsRunFirstAndMarksArriveWhileTheScriptRuns) {
    RunAdditions additions;
    std::string why;
    ASSERT_TRUE(additions.Open(&why)) << why;
    // A path in the folder Open has made; the file itself is made only by the mark handler below.
    const std::string go = additions.PathOf("go");
    // A prelude defines what the script uses; the script then waits until the mark's handler
    // has made the file `go`: it only ends if the mark was handled during the run.
    additions.AddPrelude("(setq test:base 41)");
    // MarkForm gives the Lisp text that sends a "ready" mark with the value of x as payload;
    // wrapping it in a prelude function lets the script send it by calling test:ready.
    additions.AddPrelude("(defun test:ready (x) " + additions.MarkForm("ready", "x") + ")");
    std::vector<std::string> payloads;
    wxString viewAtMark;
    additions.AddMarkKind("ready", [&](const std::string& payload) {
        payloads.push_back(payload);
        viewAtMark = mView->GetValue();
        // Making the file ends the script's loop, which calls open until it succeeds; were the
        // mark handled only after the run, the run would never end.
        std::ofstream(go) << "go";
    });
    std::vector<bool> ended;
    additions.AddEndHook([&](bool succeeded) {
        ended.push_back(succeeded);
        EXPECT_TRUE(Exists(go)) << "the folder goes after the hooks";
    });
    const wxString script =
        "(print (1+ test:base))\n(test:ready \"one two\")\n"
        "(loop (if (open " +
        wxString::FromUTF8(LispString(go)) + ") (return)))\n(print 'done)\n";
    std::string command;
    ASSERT_TRUE(additions.BuildCommand(std::wstring_view(script.wc_str(), script.length()),
                                       &command, &why));
    const Outcome outcome = RunEffect(wxString::FromUTF8(command), {}, true, &additions.Filter());
    additions.End(outcome.ok);
    EXPECT_TRUE(outcome.ok);
    // The mark's text does not reach the output: only what print wrote is there, and the prelude's
    // base of 41 made 42.
    EXPECT_EQ("42\nDONE\n", outcome.output);
    EXPECT_EQ(std::vector<std::string>{"one two"}, payloads);
    // The view already held what was printed before the mark when the handler ran, so output and
    // marks arrive in the order the script made them.
    EXPECT_EQ("42\n", viewAtMark);
    EXPECT_EQ(std::vector<bool>{true}, ended);
}

TEST_F(RunAdditionsTest, TheFolderIsPrivateAndGoneAfterTheRunAlsoWhenStopped) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "to its end");
        ClearView();
        RunAdditions additions;
        std::string folder;
        mode_t mode = 0;
        bool copied = false;
        // Each pass of the loop starts from a fresh RunAdditions; the mark is what lets the
        // handler look at the folder during the run.
        additions.AddPrelude("(defun test:here () " + additions.MarkForm("here", "\"\"") + ")");
        bool stopNow = false;
        additions.AddMarkKind("here", [&](const std::string&) {
            folder = additions.Folder();
            struct stat info;
            // mode is set only when the folder is there and owned by this user, so a missing
            // folder or one of another owner leaves it 0 and fails the 0700 check.
            if (stat(folder.c_str(), &info) == 0 && info.st_uid == getuid()) {
                mode = info.st_mode & 0777;
            }
            copied = Exists(additions.PathOf(RunAdditions::kScriptCopy));
            stopNow = stop;
        });
        // The during callback is called while the run goes on; it stops the effect only once the
        // mark has set stopNow, so the stopped run has made its folder and copy before its endless
        // loop is stopped.
        const Outcome outcome =
            RunWith(additions, stop ? "(test:here)\n(loop)\n" : "(test:here)\n(print 1)\n",
                    [&](NyquistEffect& effect) {
                        if (stopNow) {
                            effect.Stop();
                        }
                    });
        // A stopped run is not ok, yet its folder must still be gone afterwards.
        EXPECT_EQ(!stop, outcome.ok);
        ASSERT_FALSE(folder.empty()) << "the mark never came";
        EXPECT_EQ(0700u, mode);
        EXPECT_TRUE(copied);
        EXPECT_FALSE(Exists(folder));
    }
}

TEST_F(RunAdditionsTest, WhatLooksLikeAMarkIsJustPrinted) {
    RunAdditions additions;
    int handled = 0;
    additions.AddMarkKind("loc", [&](const std::string&) { ++handled; });
    // Text shaped like a mark, between code-char 1 characters, printed by the script itself: no
    // mark kind may fire, and the output keeps it byte for byte.
    const wxString script =
        "(format t \"~akettova:0000:loc:1~a~%\" (code-char 1) (code-char 1))\n"
        "(format t \"~akettova:~%\" (code-char 1))\n";
    const Outcome outcome = RunWith(additions, script);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(wxString("\x01kettova:0000:loc:1\x01\n\x01kettova:\n"), outcome.output);
    EXPECT_EQ(0, handled);
}

}  // namespace
