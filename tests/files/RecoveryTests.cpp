// Crash recovery: a copy of unsaved text follows the typing, survives a killed host, is offered
// at the next start, and goes when the text is saved or the host ends cleanly.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/uiaction.h>
#include <wx/utils.h>

#include "bench/Settings.h"
#include "files/Recovery.h"
#include "tests/files/FilesBench.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Environment.h"

extern char** environ;

namespace {

// Typed as keys: letters and blanks only, which every keyboard layout of the test display has.
const char kTyped[] = " typed after the save";

// The recovery copies in `folder`, which need not exist yet.
std::vector<wxString> CopiesIn(const wxString& folder) {
    std::vector<wxString> copies;
    if (!wxDirExists(folder)) {
        return copies;
    }
    for (const wxString& name : FilesIn(folder)) {
        if (name.EndsWith(".recovery")) {
            copies.push_back(name);
        }
    }
    return copies;
}

// The recovery question: names the script and says when the copy was made.
ExpectMessageWith ExpectRecovery(const wxString& name, int answer) {
    return ExpectMessageWith("", {name, "Recover the unsaved text?"}, "", answer, wxYES_NO);
}

class RecoveryTest : public FilesBench {
  protected:
    wxString State() const { return TempDir() + "/state"; }
    wxString Copies() const { return State() + "/sonavel"; }
    std::vector<wxString> CopiesLeft() const { return CopiesIn(Copies()); }
    // A copy left by a window that is gone (no lock beside it).
    void LeaveCopy(const std::string& scriptPath, const std::string& text,
                   const std::string& name = "kettova-99999-0", std::time_t when = 0) {
        wxFileName::Mkdir(Copies(), 0700, wxPATH_MKDIR_FULL);
        WriteBytes(Copies() + "/" + name + ".recovery",
                   "Kettova recovery copy 1\n" + std::to_string(when ? when : std::time(nullptr)) +
                       "\n" + std::to_string(scriptPath.size()) + "\n" + scriptPath + "\n" + text);
    }
};

// Run only as the child of AKilledHostGivesTheUnsavedTextBack, which kills it.
class RecoveryChild : public RecoveryTest {};

TEST_F(RecoveryChild, DISABLED_TypesUntilKilled) {
    const char* state = std::getenv("KETTOVA_CHILD_STATE");
    const char* script = std::getenv("KETTOVA_CHILD_SCRIPT");
    const char* ready = std::getenv("KETTOVA_CHILD_READY");
    ASSERT_TRUE(state && script && ready);
    wxSetEnv("XDG_STATE_HOME", state);
    Store(settings::Path, wxString::FromUTF8(script));
    Store(settings::AutoLoad.key, 1L);
    Start();
    w->Raise();
    ASSERT_TRUE(Focus(Script()));
    Script()->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text(kTyped));
    ASSERT_TRUE(WaitFor([&] { return Script()->GetValue().EndsWith(kTyped); }, 10000))
        << Script()->GetValue();
    const wxString copies = wxString::FromUTF8(state) + "/sonavel";
    ASSERT_TRUE(WaitFor([&] { return !CopiesIn(copies).empty(); }, 15000));
    WriteBytes(wxString::FromUTF8(ready), "ready");
    WaitFor([] { return false; }, 60000);
}

TEST_F(RecoveryTest, AKilledHostGivesTheUnsavedTextBack) {
    WriteBytes(Path("s.ny"), "(saved)");
    const wxString childTemp = TempDir() + "/child";
    wxFileName::Mkdir(childTemp);
    const wxString ready = TempDir() + "/ready";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    env.push_back("KETTOVA_CHILD_STATE=" + std::string(State().utf8_str()));
    env.push_back("KETTOVA_CHILD_SCRIPT=" + std::string(Path("s.ny").utf8_str()));
    env.push_back("KETTOVA_CHILD_READY=" + std::string(ready.utf8_str()));
    // The child's own temporary folder lies inside this test's, killed or not.
    env.push_back("TMPDIR=" + std::string(childTemp.utf8_str()));
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=RecoveryChild.DISABLED_TypesUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {&self[0], &filter[0], &disabled[0], nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()));

    bool isReady = false;
    for (int i = 0; i < 3000 && !isReady; ++i) {
        isReady = wxFileExists(ready);
        wxMilliSleep(10);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(isReady) << "the child never wrote its copy";
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<wxString> left = CopiesLeft();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0600u, ModeOf(Copies() + "/" + left[0]));

    // The next start offers the text back; the file itself is untouched.
    wxSetEnv("XDG_STATE_HOME", State());
    Store(settings::Path, Path("s.ny"));
    Store(settings::AutoLoad.key, 1L);
    wxTEST_DIALOG(Start(), ExpectRecovery("\"s.ny\"", wxID_YES));
    EXPECT_EQ(wxString("(saved)") + kTyped, Script()->GetValue());
    EXPECT_TRUE(Script()->IsModified());
    EXPECT_EQ("Kettova - s.ny", w->GetTitle());
    EXPECT_EQ("(saved)", ReadBytes(Path("s.ny")));
    EXPECT_FALSE(wxFileExists(Copies() + "/" + left[0]));
    // The recovered text has a copy of its own at once: a crash right now would lose nothing.
    const std::vector<wxString> now = CopiesLeft();
    ASSERT_EQ(1u, now.size());
    EXPECT_NE(std::string::npos,
              ReadBytes(Copies() + "/" + now[0]).find(std::string("(saved)") + kTyped));

    // Save writes the file and the copy goes.
    p->WriteRecoveryCopyNow();
    p->Command(wxID_SAVE);
    EXPECT_EQ(std::string("(saved)") + kTyped, ReadBytes(Path("s.ny")));
    EXPECT_TRUE(CopiesLeft().empty());
    Finish();
    EXPECT_TRUE(FilesIn(Copies()).empty());
}

TEST_F(RecoveryTest, NoDeletesTheCopyAndYesTakesAnUntitledScript) {
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        Store(settings::Path, Path("other.ny"));
        LeaveCopy("", "(never saved)");
        wxTEST_DIALOG(Start(), ExpectRecovery("untitled script", answer));
        // The copy is taken either way; Yes gives the text a copy of its own.
        EXPECT_FALSE(wxFileExists(Copies() + "/kettova-99999-0.recovery"));
        EXPECT_EQ(answer == wxID_YES ? 1u : 0u, CopiesLeft().size());
        if (answer == wxID_YES) {
            EXPECT_EQ("(never saved)", Script()->GetValue());
            EXPECT_TRUE(Script()->IsModified());
            EXPECT_EQ("Kettova - Untitled", w->GetTitle());
        } else {
            EXPECT_EQ("", Script()->GetValue());
            EXPECT_FALSE(Script()->IsModified());
            EXPECT_EQ("Kettova - other.ny", w->GetTitle());
        }
        Finish();
    }
}

// Two copies wait; one is taken. The other must outlive this start even when a window of this
// process would name its own copy as the dead process did (numbers come round again; in a
// container every start may get the same one).
TEST_F(RecoveryTest, ACopyWaitingForTheNextStartIsNeverOverwritten) {
    const std::string mine = "kettova-" + std::to_string(getpid()) + "-";
    for (int n = 0; n < 3; ++n) {
        LeaveCopy("", "(older " + std::to_string(n) + ")", mine + std::to_string(n), 1000 + n);
    }
    LeaveCopy("", "(newest)");
    wxTEST_DIALOG(Start(), ExpectRecovery("untitled script", wxID_YES));
    ASSERT_EQ("(newest)", Script()->GetValue());
    Script()->AppendText(" (typed)");
    p->WriteRecoveryCopyNow();
    ASSERT_TRUE(p->FlushRecoveryCopy());
    Finish();
    for (int n = 0; n < 3; ++n) {
        const std::string bytes =
            ReadBytes(Copies() + "/" + mine + std::to_string(n) + ".recovery");
        EXPECT_NE(std::string::npos, bytes.find("(older " + std::to_string(n) + ")")) << n;
    }
    EXPECT_EQ(3u, CopiesLeft().size());
}

// A window killed before its first copy was whole leaves a lock or an unfinished copy: the next
// start clears them, and asks nothing.
TEST_F(RecoveryTest, LeftoversOfAKilledWriteAreClearedQuietly) {
    wxFileName::Mkdir(Copies(), 0700, wxPATH_MKDIR_FULL);
    WriteBytes(Copies() + "/kettova-88888-0.lock", "");
    WriteBytes(Copies() + "/kettova-77777-0.recovery.new", "Kettova recovery copy 1\n12");
    Start();
    EXPECT_TRUE(FilesIn(Copies()).empty());
    EXPECT_EQ("", Script()->GetValue());
}

// Only what is plainly a copy of ours is read, offered or deleted: a regular file of this
// user's, of a sane size. Anything else named like one is never opened (a pipe would hold the
// start in open() for good), followed or deleted, and the start goes on.
TEST_F(RecoveryTest, OddEntriesNamedLikeCopiesAreLeftAlone) {
    const std::string elsewhere = std::string(TempDir().utf8_str()) + "/elsewhere";
    const std::string copyBytes = "Kettova recovery copy 1\n1000\n0\n\n(not ours to offer)";
    struct Case {
        const char* name;
        const char* entry;  // named like a copy, a lock or an unfinished copy
        std::function<void(const std::string& path)> make;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a pipe named like a copy", "kettova-1-0.recovery",
         [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }, false},
        {"a pipe named like a lock", "kettova-1-0.lock",
         [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }, false},
        {"a pipe named like an unfinished copy", "kettova-1-0.recovery.new",
         [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }, false},
        {"a link to a copy elsewhere", "kettova-1-0.recovery",
         [&](const std::string& path) {
             WriteBytes(wxString::FromUTF8(elsewhere), copyBytes);
             ASSERT_EQ(0, symlink(elsewhere.c_str(), path.c_str()));
         },
         false},
        {"a link to nowhere named like a lock", "kettova-1-0.lock",
         [&](const std::string& path) {
             ASSERT_EQ(0, symlink((elsewhere + "-none").c_str(), path.c_str()));
         },
         false},
        {"a folder named like a copy", "kettova-1-0.recovery",
         [](const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0700)); }, false},
        {"a copy far longer than any script", "kettova-1-0.recovery",
         [&](const std::string& path) {
             WriteBytes(wxString::FromUTF8(path), copyBytes);
             ASSERT_EQ(0, truncate(path.c_str(), off_t(300) << 20));  // sparse: no disk used
         },
         false},
        {"a copy of another user's", "kettova-1-0.recovery",
         [&](const std::string& path) {
             WriteBytes(wxString::FromUTF8(path), copyBytes);
             ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            continue;  // only root can give a file to another user
        }
        wxFileName::Rmdir(Copies(), wxPATH_RMDIR_RECURSIVE);
        RemoveIfThere(wxString::FromUTF8(elsewhere));
        LeaveCopy("", "(ours)");
        const std::string entry = std::string(Copies().utf8_str()) + "/" + c.entry;
        c.make(entry);
        struct stat before;
        ASSERT_EQ(0, lstat(entry.c_str(), &before));

        // A start held in open() on a pipe is let go after a while, and fails.
        std::atomic<bool> started{false};
        std::atomic<bool> heldInOpen{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 1000 && !started; ++i) {
                wxMilliSleep(10);
            }
            if (!started && S_ISFIFO(before.st_mode)) {
                const int fd = open(entry.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    heldInOpen = true;
                    close(fd);
                }
            }
        });
        // Only our own copy is offered; No deletes it, and nothing else.
        wxTEST_DIALOG(Start(), ExpectRecovery("untitled script", wxID_NO));
        started = true;
        watchdog.join();
        EXPECT_FALSE(heldInOpen) << "the start waited in open() on the pipe";
        EXPECT_FALSE(wxFileExists(Copies() + "/kettova-99999-0.recovery"));
        EXPECT_EQ("", Script()->GetValue());

        struct stat after;
        ASSERT_EQ(0, lstat(entry.c_str(), &after)) << "the entry was deleted";
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_size, after.st_size);
        if (S_ISLNK(before.st_mode) && wxFileExists(wxString::FromUTF8(elsewhere))) {
            EXPECT_EQ(copyBytes, ReadBytes(wxString::FromUTF8(elsewhere)));
        }
        Finish();
        EXPECT_EQ(0, lstat(entry.c_str(), &after)) << "the entry was deleted at the end";
    }
}

TEST_F(RecoveryTest, ACopyFollowsTypingAndGoesWithTheSaveAndACleanEnd) {
    WriteBytes(Path("s.ny"), "(saved)");
    Store(settings::Path, Path("s.ny"));
    Store(settings::AutoLoad.key, 1L);
    Start();
    Script()->AppendText(" (typed)");
    ASSERT_TRUE(WaitFor([&] { return !CopiesLeft().empty(); }, 8000));
    const wxString copy = Copies() + "/" + CopiesLeft()[0];
    EXPECT_EQ(0600u, ModeOf(copy));
    const std::string bytes = ReadBytes(copy);
    EXPECT_NE(std::string::npos, bytes.find(std::string(Path("s.ny").utf8_str())));
    EXPECT_NE(std::string::npos, bytes.find("(saved) (typed)"));

    // A window that is still alive keeps its copy to itself: a second window asks nothing.
    Kettova* second = MakeWindow(false);
    second->Destroy();
    Settle();

    p->Command(wxID_SAVE);
    EXPECT_TRUE(CopiesLeft().empty());
    Script()->AppendText(" (more)");
    ASSERT_TRUE(WaitFor([&] { return !CopiesLeft().empty(); }, 8000));
    Finish();
    EXPECT_TRUE(FilesIn(Copies()).empty());
}

// The copies hold the user's unsaved text: without HOME they still go to the user's own home
// folder, never to a folder other users share.
TEST(RecoveryFolder, FollowsTheStateFolderThenTheHomeFolder) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const ScopedEnv state("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(RecoveryFolder(), "/srv/state/sonavel");
    unsetenv("XDG_STATE_HOME");
    {
        const ScopedEnv home("HOME", "/srv/home");
        EXPECT_EQ(RecoveryFolder(), "/srv/home/.local/state/sonavel");
    }
    const ScopedEnv noHome("HOME", "");
    EXPECT_EQ(RecoveryFolder(), std::string(user->pw_dir) + "/.local/state/sonavel");
}

TEST_F(RecoveryTest, SteadyTypingStillGetsCopiesAndAPauseGetsOne) {
    int calls = 0;
    RecoveryTimer timer([&] { ++calls; }, std::chrono::milliseconds(100),
                        std::chrono::milliseconds(400));
    // Typing every 20 ms never pauses long enough; the longest delay still brings copies.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        timer.Touch();
        WaitFor([] { return false; }, 20);
    }
    EXPECT_GE(calls, 2);
    const int typing = calls;
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(typing + 1, calls);
}

}  // namespace
