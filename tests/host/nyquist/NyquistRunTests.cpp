// Real runs of the host's Nyquist effect through Debian's `ny`, applied by a project the way
// the workbench applies it, with std::cout carried into an output view.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "editor/NyqTextCtrl.h"
#include "host/Effects.h"
#include "host/NyquistEffect.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "host/nyquist/NyquistProtocol.h"
#include "run/NyqRedirector.h"
#include "run/OutputLog.h"
#include "tests/support/EffectRun.h"
#include "tests/support/Environment.h"
#include "tests/support/Processes.h"
#include "tests/support/WxTest.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

class NyquistRunTest : public EffectRunTest {
  protected:
    void SetUp() override {
        EffectRunTest::SetUp();
        // The child processes that exist before the test, so TearDown can tell whether any run
        // left one behind.
        mChildrenBefore = Children();
    }
    void TearDown() override {
        // Clears any interpreter override a test set, so the next test uses the default lookup
        // again.
        SetNyquistInterpreter("");
        // Any process started by a run and still alive here fails the test that started it.
        EXPECT_EQ(Children(), mChildrenBefore) << "a process of a run outlived it";
        EXPECT_EQ(mProject->GetRunningEffects(), 0);
        EffectRunTest::TearDown();
    }

    // during is called while the run is in progress, which lets tests watch the view and call
    // Stop. redirect chooses whether std::cout is carried into the output view.
    Outcome Run(const wxString& script, const std::function<void(NyquistEffect&)>& during = {},
                bool redirect = true) {
        return RunEffect(script, during, redirect);
    }

    wxString WriteFake(const char* body) {
        // Writes body to a file named fake-ny in the test folder and makes it executable (0755).
        // Each call overwrites the same path, which is then given to SetNyquistInterpreter.
        const wxString path = wxFileName(TempDir(), "fake-ny").GetFullPath();
        std::ofstream(Utf8(path)) << body;
        chmod(Utf8(path).c_str(), 0755);
        return path;
    }

    std::set<int> mChildrenBefore;
};

struct ValueCase {
    const char* name;
    const char* script;  // UTF-8
    const char* output;  // exactly what the view shows (UTF-8)
    const char* status;  // the status bar (UTF-8)
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

// Output holds only what the script prints, never its final value, which goes to the status bar
// instead. In the UTF-8 case, byte 233 written alone reaches the view as the two-byte UTF-8 é. In
// the last case, a child's standard error lands between ONE and THREE, in the order it was
// written.
const ValueCase kValueCases[] = {
    {"only what the script prints",
     "(print \"hello\")\n(format t \"line ~a~%\" 2)\n(setq x 40)\n(princ \"tail\")\n(+ x 2)\n",
     "\"hello\"\nline 2\ntail", "Nyquist script returned: 42"},
    {"empty script", "", "", "Nyquist script returned: NIL"},
    {"a string value is shown without quotes", "(print 'a)\n\"done\"", "A\n",
     "Nyquist script returned: done"},
    {"UTF-8 whole, and a lone byte E9 as e acute",
     "(print \"h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC\")\n(write-byte 233)\n"
     "(terpri)\n\"\xC3\xBCn\xC3\xAF\"",
     "\"h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC\"\n\xC3\xA9\n",
     "Nyquist script returned: \xC3\xBCn\xC3\xAF"},
    {"standard error in its place", "(print 'one)\n(system \"echo two >&2\")\n(print 'three)",
     "ONE\ntwo\nTHREE\n", "Nyquist script returned: THREE"},
};

class NyquistValueTest : public NyquistRunTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(NyquistValueTest, PrintsTheScriptsOutputAndShowsItsValue) {
    const ValueCase& c = GetParam();
    const Outcome outcome = Run(wxString::FromUTF8(c.script));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(Utf8(outcome.output), c.output);
    EXPECT_EQ(Utf8(outcome.status), c.status);
}

std::string CaseName(const char* text) {
    std::string name;
    // Replaces every character that is not a letter or digit with '_', since gtest accepts only
    // such names; "empty script" becomes "empty_script". The cast to unsigned char keeps isalnum
    // defined for bytes of 0x80 and above.
    for (const char* p = text; *p; ++p) {
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, NyquistValueTest, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             return CaseName(info.param.name);
                         });

struct ErrorCase {
    const char* name;
    const char* script;
    const char* output;  // the view's whole text
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// In every case 'after is never printed: the first error ends the run and nothing follows it in
// the view.
const ErrorCase kErrorCases[] = {
    {"unbound variable", "(print 'before)\n(print undefined-thing)\n(print 'after)",
     "BEFORE\nerror: unbound variable - UNDEFINED-THING\n"},
    {"undefined function", "(print 'before)\n(no-such-function 1)\n(print 'after)",
     "BEFORE\nerror: unbound function - NO-SUCH-FUNCTION\n"},
    {"error call", "(print 'before)\n(error \"my own failure\")\n(print 'after)",
     "BEFORE\nerror: my own failure\n"},
    {"missing close paren", "(print 'before)\n(print (+ 1 2)\n", "BEFORE\nerror: unexpected EOF\n"},
    {"extra close paren", "(print 'before))\n(print 'after)",
     "BEFORE\nerror: misplaced right paren\n"},
};

class NyquistErrorTest : public NyquistRunTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(NyquistErrorTest, ShowsTheErrorAndEndsTheRun) {
    const ErrorCase& c = GetParam();
    const Outcome outcome = Run(c.script);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(Utf8(outcome.output), c.output);
    const std::string output = c.output;
    // The status is derived from the expected output. From "BEFORE\nerror: my own failure\n", it
    // takes the text from "error:" and drops the final newline, giving "Nyquist error: my own
    // failure".
    const std::string error = output.substr(output.find("error:"));
    EXPECT_EQ(Utf8(outcome.status), "Nyquist " + error.substr(0, error.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(Scripts, NyquistErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return CaseName(info.param.name);
                         });

TEST_F(NyquistRunTest, ABreakOnPurposeEndsTheRunInsteadOfWaitingForInput) {
    // A break would otherwise wait on input; the run must end with its message and leave 'after
    // unprinted.
    const Outcome outcome = Run("(print 'before)\n(break \"pause\")\n(print 'after)");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.output, "BEFORE\nbreak: pause\nif continued: return from BREAK\n");
}

TEST_F(NyquistRunTest, AnInterpreterThatDiesInTheMiddleIsReported) {
    SetNyquistInterpreter(WriteFake(
        "#!/bin/sh\nprintf '\\001sonavel:begin\\001\\n'\nprintf 'one\\ntw'\nkill -SEGV $$\n"));
    const Outcome outcome = Run("(print 'one)");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.output, "one\ntw\nThe Nyquist interpreter was ended by signal 11\n");
    EXPECT_EQ(outcome.status, "The Nyquist interpreter was ended by signal 11");
}

TEST_F(NyquistRunTest, LinesArriveWhileTheScriptStillRuns) {
    // The script waits for a flag that the test raises only once the first line is shown.
    const wxString flag = wxFileName(TempDir(), "go").GetFullPath();
    // The script polls for the flag file every 0.02 s. The flag is written only once FIRST is in
    // the view, so a host that held output back until the end would leave the script waiting
    // forever.
    const wxString script = wxString::Format(
        "(print 'first)\n(loop (if (open \"%s\") (return)) (system \"sleep 0.02\"))\n"
        "(print 'last)",
        flag);
    bool sawFirstEarly = false;
    const Outcome outcome = Run(script, [&](NyquistEffect&) {
        if (!sawFirstEarly && mView->GetValue() == "FIRST\n") {
            sawFirstEarly = true;
            std::ofstream(Utf8(flag)) << "go";
        }
    });
    EXPECT_TRUE(sawFirstEarly);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, "FIRST\nLAST\n");
}

TEST_F(NyquistRunTest, StopEndsAnEndlessLoopAndLeavesNoProcessBehind) {
    const wxString pidFile = wxFileName(TempDir(), "pid").GetFullPath();
    // The shell that `system` starts is the interpreter's child: its parent is the interpreter.
    const wxString script =
        wxString::Format("(system \"echo $PPID > '%s'\")\n(print 'started)\n(loop)", pidFile);
    bool stopped = false;
    const Outcome outcome = Run(script, [&](NyquistEffect& effect) {
        if (!stopped && mView->GetValue().Contains("STARTED")) {
            stopped = true;
            effect.Stop();
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.output, "STARTED\n");
    EXPECT_EQ(outcome.status, "Nyquist script stopped");
    int interpreter = 0;
    std::ifstream(Utf8(pidFile)) >> interpreter;
    ASSERT_GT(interpreter, 0);
    EXPECT_FALSE(ProcessExists(interpreter)) << "the interpreter outlived Stop";
    EXPECT_EQ(Children(), mChildrenBefore);
}

TEST_F(NyquistRunTest, StopKillsAnInterpreterThatIgnoresThePoliteSignal) {
    SetNyquistInterpreter(
        WriteFake("#!/bin/sh\ntrap '' TERM\nprintf '\\001sonavel:begin\\001\\n'\necho started\n"
                  "while :; do sleep 0.05; done\n"));
    bool stopped = false;
    const Outcome outcome = Run("(loop)", [&](NyquistEffect& effect) {
        if (!stopped && mView->GetValue() == "started\n") {
            stopped = true;
            effect.Stop();
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(outcome.status, "Nyquist script stopped");
    EXPECT_EQ(Children(), mChildrenBefore);
}

TEST_F(NyquistRunTest, GoAgainAfterStopRunsInsideTheFirstRunAndBothEnd) {
    std::vector<std::string> returned;
    bool second = false;
    Outcome inner;
    const Outcome outer = Run("(print 'one)\n(loop)", [&](NyquistEffect& effect) {
        if (!second && mView->GetValue().Contains("ONE")) {
            second = true;
            effect.Stop();
            // While the first run winds down, the second outlasts it.
            inner = Run("(print 'two)\n(system \"sleep 0.3\")\n(print 'three)");
            returned.push_back("second");
        }
    });
    returned.push_back("first");
    EXPECT_TRUE(second);
    EXPECT_TRUE(inner.ok);
    EXPECT_EQ(outer.status, "Nyquist script stopped");
    EXPECT_EQ(returned, (std::vector<std::string>{"second", "first"}));
    // Both runs write into the same view, so the outer outcome's text holds the second run's lines
    // after ONE.
    EXPECT_EQ(outer.output, "ONE\nTWO\nTHREE\n");
}

struct MissingCase {
    const char* name;
    const char* override;  // given as by --nyquist, or empty
    const char* setting;   // Sonavel/NyquistPath, or empty
    const char* says;      // what the one line must contain
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

// In the third case both an override and a setting are given; only the override's path may be
// named. A folder path is reported as such rather than as missing.
const MissingCase kMissingCases[] = {
    {"command line path", "/nonexistent/bin/ny", "",
     "\"/nonexistent/bin/ny\" (given by --nyquist): no such file"},
    {"setting name not on PATH", "", "no-such-nyquist-program",
     "\"no-such-nyquist-program\" (set in Sonavel/NyquistPath): not found on PATH ("},
    {"command line beats the setting", "/nonexistent/b", "/nonexistent/a",
     "\"/nonexistent/b\" (given by --nyquist)"},
    {"a folder", "/tmp", "", "\"/tmp\" (given by --nyquist): it is a folder"},
};

class NyquistMissingTest : public NyquistRunTest,
                           public ::testing::WithParamInterface<MissingCase> {};

TEST_P(NyquistMissingTest, SaysSoInOneLineNamingWhatWasTried) {
    const MissingCase& c = GetParam();
    // An empty override means none, leaving the setting or the default to decide.
    SetNyquistInterpreter(c.override);
    gPrefs->Write(kNyquistPathKey, c.setting);
    const Outcome outcome = Run("(print 'never)");
    EXPECT_FALSE(outcome.ok);
    const std::string output = Utf8(outcome.output);
    EXPECT_EQ(output.find("Cannot run the Nyquist interpreter "), 0u) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    // The first newline must be the last character: exactly one line, ending in a newline.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
    // The status bar carries the same single line, without its newline.
    EXPECT_EQ(outcome.status + "\n", outcome.output);
}

INSTANTIATE_TEST_SUITE_P(Choices, NyquistMissingTest, ::testing::ValuesIn(kMissingCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                             return CaseName(info.param.name);
                         });

TEST_F(NyquistRunTest, InterpreterThatQuitsAtStartIsReportedWithItsLastWords) {
    // A fake that writes to standard error and exits with status 3 before any begin mark. The one
    // reported line must carry both the status and those last words.
    SetNyquistInterpreter(WriteFake("#!/bin/sh\necho 'fake: no runtime found' >&2\nexit 3\n"));
    const Outcome outcome = Run("(print 'never)");
    EXPECT_FALSE(outcome.ok);
    const std::string output = Utf8(outcome.output);
    EXPECT_NE(output.find("exited with status 3"), std::string::npos) << output;
    EXPECT_NE(output.find("fake: no runtime found"), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
}

TEST_F(NyquistRunTest, WithoutRedirectionTheOutputIsDiscarded) {
    std::stringstream captured;
    // Captures std::cout to prove nothing of the script reaches it when redirection is off. The
    // buffer is restored before any check, so failure messages print normally.
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    const Outcome outcome = Run("(print 'hidden)\n7", {}, false);
    std::cout.rdbuf(saved);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(captured.str(), "");
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.status, "Nyquist script returned: 7");
}

TEST_F(NyquistRunTest, TheScriptFileMayLiveWhereverTheTemporaryFolderIs) {
    // The driver names the script's file inside a Lisp string: quotes and backslashes in
    // the path must not end it early.
    const wxString odd = wxFileName(TempDir(), "a \"q\" \\dir").GetFullPath();
    ASSERT_TRUE(wxFileName::Mkdir(odd));
    // The lambda scopes the TMPDIR change, so it is undone before the checks below run.
    const Outcome outcome = [&] {
        const ScopedEnv tmpdir("TMPDIR", odd);
        return Run("(print 'fine)");
    }();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, "FINE\n");
    // The run's own folder inside the odd TMPDIR must be gone once the run returns.
    EXPECT_FALSE(wxDir(odd).HasFiles() || wxDir(odd).HasSubDirs())
        << "the run's folder was left behind";
}

// Scripts that try to trap the user, leak processes or fool the host. `%s` in a script stands
// for the test's own folder.
struct HostileCase {
    const char* name;
    const char* script;
    const char* stopWhen;  // Stop once the view shows this; null: the run ends by itself
    const char* output;    // the view's whole text, or null when `check` looks at it
    std::function<void(const wxString& output)> check;
    const char* status;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// A process that leaves the run's group and session, keeps the run's output open and writes
// its number to a file.
#define ESCAPEE "(system \"setsid sh -c 'echo $$ > %s/escapee; exec sleep 1000' &\")\n"

const HostileCase kHostileCases[] = {
    {"text without a newline shows at once and Stop ends it", "(loop (princ \"x\"))",
     "xxxxxxxxxxxxxxxxxxxx", nullptr,
     [](const wxString& output) {
         // Nothing but x, in lines of the view no longer than its cap (the one printed line
         // goes on after each break of the view's own).
         EXPECT_GT(output.length(), 20u);
         // Only x and line breaks may appear, including the breaks the view inserts when wrapping.
         EXPECT_EQ(std::string(output.utf8_str()).find_first_not_of("x\n\r"), std::string::npos);
         size_t longest = 0;
         // Splits on the view's own wrap mark; no piece may exceed the configured maximum line
         // length.
         for (const wxString& line : wxSplit(output, OutputLog::kWrap, 0)) {
             longest = std::max(longest, line.length());
         }
         EXPECT_LE(longest, size_t(OutputLimits().maxLineLength));
     },
     "Nyquist script stopped"},
    // Printed (and so stopped) only once the escapee has written its number: a Stop before
    // that could end the shell that starts it, leaving nothing to check.
    {"a child that left the group is ended by Stop",
     ESCAPEE "(loop (let ((f (open \"%s/escapee\")) n) (when f (setq n (read f)) (close f))"
             " (when n (return))))\n"
             "(print 'started)\n(loop)",
     "STARTED", "STARTED\n", nullptr, "Nyquist script stopped"},
    {"a child that left the group ends with the run", ESCAPEE "(print 'done)", nullptr, "DONE\n",
     nullptr, "Nyquist script returned: DONE"},
    {"marks printed by the script are just output",
     "(setq m (string (code-char 1)))\n"
     "(format t \"~asonavel:value~a42~asonavel:end~a~%\" m m m m)\n"
     "(format t \"~asonavel:error~a~asonavel:end:~a~%\" m m m m)\n"
     "(print 'after)\n7",
     nullptr,
     "\x01sonavel:value\x01"
     "42\x01sonavel:end\x01\n\x01sonavel:error\x01\x01sonavel:end:\x01\nAFTER\n",
     nullptr, "Nyquist script returned: 7"},
    {"the interpreter works in a private folder that goes with the run",
     "(system \"pwd > %s/cwd\")\n(print 'fine)", nullptr, "FINE\n", nullptr,
     "Nyquist script returned: FINE"},
};

class NyquistHostileTest : public NyquistRunTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(NyquistHostileTest, EndsCleanlyShowingWhatWasPrinted) {
    const HostileCase& c = GetParam();
    // An init.lsp in the host's current folder must not be loaded.
    const wxString here = wxGetCwd();
    const wxString dir = TempDir();
    // An init.lsp that would create a file named evil and print EVIL if any interpreter loaded it
    // from the current folder.
    std::ofstream(Utf8(dir + "/init.lsp"))
        << "(system \"touch '" << Utf8(dir) << "/evil'\")\n(print \"EVIL\")\n";
    // Makes the test folder the host's current folder, so a run that loaded init.lsp from there
    // would be caught.
    ASSERT_TRUE(wxSetWorkingDirectory(dir));
    wxString script(c.script);
    script.Replace("%s", dir);
    // A default time point means not stopped yet; it also keeps Stop from being called twice.
    Clock::time_point stoppedAt{};
    const Outcome outcome = Run(script, [&](NyquistEffect& effect) {
        if (c.stopWhen && stoppedAt == Clock::time_point{} &&
            mView->GetValue().Contains(c.stopWhen)) {
            stoppedAt = Clock::now();
            effect.Stop();
        }
    });
    const Clock::time_point returned = Clock::now();
    // The current folder is restored before any ASSERT below can end the test early.
    wxSetWorkingDirectory(here);
    if (c.stopWhen) {
        ASSERT_NE(stoppedAt, Clock::time_point{}) << "never showed " << c.stopWhen;
        // Once Stop is called, the run must return within a second.
        EXPECT_LT(returned - stoppedAt, std::chrono::seconds(1));
    }
    if (c.output) {
        EXPECT_EQ(Utf8(outcome.output), c.output);
    }
    if (c.check) {
        c.check(outcome.output);
    }
    EXPECT_EQ(Utf8(outcome.status), c.status);
    EXPECT_FALSE(wxFileExists(dir + "/evil")) << "the current folder's init.lsp was run";
    int escapee = 0;
    std::ifstream(Utf8(dir + "/escapee")) >> escapee;
    // Only the escapee cases must have started a process, and that process must be gone once the
    // run is over.
    if (wxString(c.script).Contains("escapee")) {
        ASSERT_GT(escapee, 0) << "the escapee never started";
        EXPECT_FALSE(ProcessExists(escapee)) << "a process of the run outlived it";
    }
    std::string cwd;
    // The cwd file exists only for the case that writes it; for the others cwd stays empty and the
    // block is skipped.
    std::getline(std::ifstream(Utf8(dir + "/cwd")), cwd);
    if (!cwd.empty()) {
        // The interpreter must have worked in a sonavel-run- folder of its own, not in the host's
        // current folder, and that folder must be removed afterwards.
        EXPECT_NE(cwd, Utf8(dir));
        EXPECT_NE(cwd.find("/sonavel-run-"), std::string::npos) << cwd;
        EXPECT_FALSE(wxDirExists(wxString::FromUTF8(cwd))) << "the run's folder was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, NyquistHostileTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return CaseName(info.param.name);
                         });

TEST_F(NyquistRunTest, FoldersOfRunsWhoseHostIsGoneAreRemovedAtTheNextRun) {
    const wxString temp = TempDir() + "/tmp";
    ASSERT_TRUE(wxFileName::Mkdir(temp));
    const ScopedEnv tmpdir("TMPDIR", temp);
    // As a host killed in the middle of a run leaves it; and one of another program.
    ASSERT_TRUE(wxFileName::Mkdir(temp + "/sonavel-run-abc123"));
    std::ofstream(Utf8(temp + "/sonavel-run-abc123/script.ny")) << "(loop)";
    ASSERT_TRUE(wxFileName::Mkdir(temp + "/other-folder"));
    const Outcome outcome = Run("(print 'fine)");
    EXPECT_EQ(outcome.output, "FINE\n");
    EXPECT_FALSE(wxDirExists(temp + "/sonavel-run-abc123"));
    EXPECT_TRUE(wxDirExists(temp + "/other-folder"));
}

}  // namespace
