// What Kettova adds to a run, through the real interpreter: the script handed to the host runs
// the user's forms as the host would, the parts features add take effect, marks come back
// during the run, and the private folder is gone after it, also when the run is stopped.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/text/LispString.h"
#include "run/RunAdditions.h"
#include "tests/support/EffectRun.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

class RunAdditionsTest : public EffectRunTest {
  protected:
    // Runs `script` with Kettova's additions as the workbench does.
    Outcome RunWith(RunAdditions& additions, const wxString& script,
                    const std::function<void(NyquistEffect&)>& during = {}) {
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
    void ClearView() { mView->ChangeValue(""); }
};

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

TEST_F(RunAdditionsTest, PartsRunFirstAndMarksArriveWhileTheScriptRuns) {
    RunAdditions additions;
    std::string why;
    ASSERT_TRUE(additions.Open(&why)) << why;
    const std::string go = additions.PathOf("go");
    // A prelude defines what the script uses; the script then waits until the mark's handler
    // has made the file `go`: it only ends if the mark was handled during the run.
    additions.AddPrelude("(setq test:base 41)");
    additions.AddPrelude("(defun test:ready (x) " + additions.MarkForm("ready", "x") + ")");
    std::vector<std::string> payloads;
    wxString viewAtMark;
    additions.AddMarkKind("ready", [&](const std::string& payload) {
        payloads.push_back(payload);
        viewAtMark = mView->GetValue();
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
    EXPECT_EQ("42\nDONE\n", outcome.output);
    EXPECT_EQ(std::vector<std::string>{"one two"}, payloads);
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
        additions.AddPrelude("(defun test:here () " + additions.MarkForm("here", "\"\"") + ")");
        bool stopNow = false;
        additions.AddMarkKind("here", [&](const std::string&) {
            folder = additions.Folder();
            struct stat info;
            if (stat(folder.c_str(), &info) == 0 && info.st_uid == getuid()) {
                mode = info.st_mode & 0777;
            }
            copied = Exists(additions.PathOf(RunAdditions::kScriptCopy));
            stopNow = stop;
        });
        const Outcome outcome =
            RunWith(additions, stop ? "(test:here)\n(loop)\n" : "(test:here)\n(print 1)\n",
                    [&](NyquistEffect& effect) {
                        if (stopNow) {
                            effect.Stop();
                        }
                    });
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
    const wxString script =
        "(format t \"~akettova:0000:loc:1~a~%\" (code-char 1) (code-char 1))\n"
        "(format t \"~akettova:~%\" (code-char 1))\n";
    const Outcome outcome = RunWith(additions, script);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(wxString("\x01kettova:0000:loc:1\x01\n\x01kettova:\n"), outcome.output);
    EXPECT_EQ(0, handled);
}

}  // namespace
