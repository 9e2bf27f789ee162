// The host program: loading the module (and refusing what is not one), its start and quit
// with the workbench open, a run the user quits or closes in the middle, and the program
// itself run as a child, killed or given a bad settings file.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/Demo.h"
#include "app/HostSession.h"
#include "bench/Settings.h"
#include "host/Commands.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Processes.h"
#include "tests/support/WxTest.h"

// Last: Xlib's macros (None, Status...) would clash with names above.
#include <X11/Xlib.h>

namespace {

// The X windows of the display titled `title` (any program's): the top-level windows, and the
// ones a window manager's frames hold.
std::vector<Window> WindowsTitled(const char* title) {
    // Matches are collected here; when no X display can be opened the list comes back empty, so a
    // caller that polls for a window only times out.
    std::vector<Window> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return found;
    }
    // Two levels are walked: the root's children (top-level windows or a window manager's frames),
    // then their children (the windows such frames hold). Nothing deeper is searched.
    std::vector<Window> level = {DefaultRootWindow(display)};
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<Window> next;
        for (const Window parent : level) {
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            // A window whose tree cannot be queried is skipped and the walk goes on with the
            // others at its level.
            if (!XQueryTree(display, parent, &root, &up, &children, &count)) {
                continue;
            }
            for (unsigned i = 0; i < count; ++i) {
                char* name = nullptr;
                // XFetchName reads the window's name property; it is freed only when one was
                // returned. Every child goes into the next level, matched or not, so a matching
                // frame's own children are searched too.
                if (XFetchName(display, children[i], &name) && name) {
                    if (std::string(name) == title) {
                        found.push_back(children[i]);
                    }
                    XFree(name);
                }
                next.push_back(children[i]);
            }
            if (children) {
                XFree(children);
            }
        }
        level = std::move(next);
    }
    // A display is opened and closed on each call, so a caller polling this sees other programs'
    // windows as they are at that moment.
    XCloseDisplay(display);
    return found;
}

class SessionTest : public WxTest {
  protected:
    // Each session reads and writes this test's own settings file, so what the host stores at quit
    // can be read back afterwards.
    HostSession::Options Options(const wxString& module) {
        HostSession::Options options;
        options.modulePath = module;
        options.configPath = PrefsPath();
        options.showErrors = false;
        return options;
    }
    // The condition WaitFor polls after a close: the quit has gone through once every top-level
    // window has been destroyed.
    static bool NoWindowsLeft() { return wxTopLevelWindows.empty(); }
};

TEST_F(SessionTest, MissingModuleOrEntryPointIsReportedAndTheHostGoesOn) {
    struct Case {
        wxString path;
        const char* reason;
    };
    // Two ways a load fails: a path with no file at all, and a shared library that exports neither
    // entry point; the load error must name both the path and the reason.
    const Case cases[] = {
        {TempDir() + "/absent.so", "No such file"},
        {KETTOVA_BAD_MODULE, "lacks the entry point GetVersionString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HostSession session;
        SonavelProject* project = session.Start(Options(c.path));
        // A failed load must not stop the host: it still starts a project.
        ASSERT_NE(nullptr, project);
        EXPECT_FALSE(session.Module().IsLoaded());
        EXPECT_NE(wxNOT_FOUND, session.LoadError().Find(c.path));
        EXPECT_NE(wxNOT_FOUND, session.LoadError().Find(c.reason)) << session.LoadError();
        // The host's menu bar keeps its own count and no command of the module's name is
        // registered.
        EXPECT_EQ(4u, project->GetMenuBar()->GetMenuCount());
        EXPECT_EQ(nullptr, project->GetCommandManager()->FindByName("Kettova"));
        project->Close(false);
        // Finish follows only once every window is gone, so each case starts from an empty window
        // list.
        EXPECT_TRUE(WaitFor(NoWindowsLeft));
        session.Finish();
    }
}

TEST_F(SessionTest, TheBuiltModuleLoadsAndItsWindowSavesItsSettingsAtQuit) {
    {
        HostSession session;
        SonavelProject* project = session.Start(Options(KETTOVA_MODULE));
        ASSERT_TRUE(session.Module().IsLoaded()) << session.LoadError();
        EXPECT_EQ("2.1.3", session.Module().Version());
        // The module's item is expected as the last one of the third menu (index 2).
        wxMenu* third = project->GetMenuBar()->GetMenu(2);
        EXPECT_EQ("&Kettova...",
                  third->FindItemByPosition(third->GetMenuItemCount() - 1)->GetItemLabel());

        ASSERT_TRUE(ChooseModuleMenuItem(session));
        wxTopLevelWindow* bench = nullptr;
        // The workbench is the shown top-level window that is not the project; if several are
        // shown, the last in the list is taken.
        for (wxWindow* win : wxTopLevelWindows) {
            if (win != project && win->IsShown()) {
                bench = static_cast<wxTopLevelWindow*>(win);
            }
        }
        ASSERT_NE(nullptr, bench);
        EXPECT_EQ("Kettova - Untitled", bench->GetTitle());
        // A size the test sets itself, so the width stored at quit can be compared with 1100.
        bench->SetSize(100, 120, 1100, 700);
        Settle();

        project->Close(false);
        // As the host program does after its main loop: pending windows first, then the
        // settings.
        EXPECT_TRUE(WaitFor(NoWindowsLeft));
        session.Finish();
        // After Finish the settings object has been released, which means the settings were
        // written by then.
        EXPECT_EQ(nullptr, gPrefs);
    }
    wxFileConfig stored(wxEmptyString, wxEmptyString, PrefsPath(), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    // -5 is only a default no stored value takes, so a missing key fails the comparison instead of
    // passing by chance.
    EXPECT_EQ(1100, stored.ReadLong(settings::WindowWidth.key, -5));
    EXPECT_EQ(2, stored.ReadLong(settings::SplitMode.key, -5));
    EXPECT_TRUE(stored.HasEntry(settings::ScriptFont.key));
}

TEST_F(SessionTest, QuittingDuringARunStopsTheRunBeforeTheModuleHearsOfIt) {
    HostSession session;
    SonavelProject* project = session.Start(Options(KETTOVA_MODULE));
    ASSERT_TRUE(session.Module().IsLoaded()) << session.LoadError();
    ASSERT_TRUE(ChooseModuleMenuItem(session));
    wxWindow* bench = FindWorkbench(session);
    ASSERT_NE(nullptr, bench);
    auto* script =
        wxDynamicCast(wxWindow::FindWindowByName(kWorkbenchScriptName, bench), wxTextCtrl);
    ASSERT_NE(nullptr, script);
    // Go is found by its menu and item labels, as a user would reach it.
    const int goCommand = FindMenuCommand(bench, "Run", "Go");
    ASSERT_NE(wxNOT_FOUND, goCommand);
    script->SetValue("(print \"started\")\n(loop)\n");

    // The user asks to quit while the script loops.
    bool quitAsked = false;
    bool benchAliveAfterQuit = false;
    wxTimer user;
    // Plays the user every 20 ms: it fires while Go's event is still being handled, because the
    // run keeps events flowing. quitAsked makes it act once, and only after the project reports a
    // running effect, so the quit really comes in the middle of the run.
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!quitAsked && project->GetRunningEffects() > 0) {
            quitAsked = true;
            project->Close(false);
            // Read right after Close: the workbench must not be on its way to deletion while the
            // run still goes on.
            benchAliveAfterQuit = !bench->IsBeingDeleted();
        }
    });
    user.Start(20);
    wxCommandEvent go(wxEVT_MENU, goCommand);
    // Synchronous: by the time this returns the looping script has been stopped by the quit.
    bench->ProcessWindowEvent(go);  // returns when the run has ended
    user.Stop();
    ASSERT_TRUE(quitAsked);
    EXPECT_TRUE(benchAliveAfterQuit) << "code 3 was sent during the run";
    EXPECT_EQ(0, project->GetRunningEffects());
    // With the run over, the quit goes on: the unsaved script is asked about, then it is
    // through.
    bool gone = false;
    // wxTEST_DIALOG expects exactly this message box and answers Yes, while the windows are given
    // up to 5 s to go.
    wxTEST_DIALOG(gone = WaitFor(NoWindowsLeft, 5000),
                  ExpectMessage("Code has been modified.  Are you sure?", "Warning", wxID_YES));
    EXPECT_TRUE(gone);
    session.Finish();
}

// The window manager's close button, as GTK delivers it.
void SendWindowManagerClose(wxWindow* window) {
    // A GDK_DELETE event built by hand, as a window manager's close arrives. The window gets an
    // extra reference because gdk_event_free releases the event's window.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window->GetHandle())));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

TEST_F(SessionTest, ClosingTheDisabledProjectWindowDuringARunStopsItAndQuits) {
    // Compared with the children after the quit: the run must leave no child process behind.
    const std::set<int> childrenBefore = Children();
    HostSession session;
    SonavelProject* project = session.Start(Options(KETTOVA_MODULE));
    ASSERT_TRUE(session.Module().IsLoaded()) << session.LoadError();
    ASSERT_TRUE(ChooseModuleMenuItem(session));
    wxWindow* bench = nullptr;
    for (wxWindow* win : wxTopLevelWindows) {
        if (win != project && win->IsShown()) {
            bench = win;
        }
    }
    ASSERT_NE(nullptr, bench);
    auto* script = wxDynamicCast(bench->FindWindow(20016), wxTextCtrl);
    auto* output = wxDynamicCast(bench->FindWindow(20017), wxTextCtrl);
    ASSERT_NE(nullptr, script);
    script->SetValue("(print \"started\")\n(loop)\n");

    bool closed = false;
    bool wasDisabled = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Waits until the script has printed, so the close comes while it loops and the project
        // window is disabled by the run.
        if (!closed && output->GetValue().Contains("started")) {
            closed = true;
            wasDisabled = !project->IsEnabled();
            SendWindowManagerClose(project);
        }
    });
    user.Start(20);
    const auto start = std::chrono::steady_clock::now();
    bool gone = false;
    // The run ends, then the quit goes on and asks about the unsaved script.
    wxTEST_DIALOG(
        {
            wxCommandEvent go(wxEVT_MENU, 20014);
            bench->ProcessWindowEvent(go);  // returns when the run has ended
            gone = WaitFor(NoWindowsLeft, 5000);
        },
        ExpectMessage("Code has been modified.  Are you sure?", "Warning", wxID_YES));
    user.Stop();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(wasDisabled) << "the close came to an enabled window: nothing was shown";
    EXPECT_TRUE(gone);
    // The close must end the run rather than wait for it; ten seconds is far beyond a normal stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    session.Finish();
    EXPECT_EQ(Children(), childrenBefore);
}

// The host program itself, run as a child of the test.
class ProgramTest : public WxTest {
  protected:
    struct Ended {
        bool exited = false;  // false: still running at the time limit (then killed)
        int status = 0;
        std::string err;
    };

    // Starts `sonavel` with `args`; its TMPDIR is this test's own folder.
    pid_t Start(const std::vector<std::string>& args) {
        // argv points into the strings of `all`, which must outlive posix_spawn. The first element
        // is used as the path itself: posix_spawn does not search PATH.
        std::vector<std::string> all = {SONAVEL_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        std::vector<std::string> env;
        // The environment is copied without any TMPDIR, which is then set to the test's folder so
        // run folders land where RunFolders looks; mMark is added so every process started below
        // inherits it.
        for (char** e = environ; *e; ++e) {
            if (strncmp(*e, "TMPDIR=", 7) != 0) {
                env.push_back(*e);
            }
        }
        env.push_back("TMPDIR=" + std::string(Temp().utf8_str()));
        env.push_back(mMark);
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(&e[0]);
        }
        envp.push_back(nullptr);
        const std::string errPath = std::string(TempDir().utf8_str()) + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stderr goes to a file that WaitForEnd reads back; stdout is thrown away.
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // On failure pid stays -1; callers check for a positive pid.
        EXPECT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    Ended WaitForEnd(pid_t pid, std::chrono::seconds limit) {
        Ended ended;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        // Polls every 50 ms without blocking. With a limit of 0 the deadline is already reached,
        // so the loop never runs and the child is killed at once.
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended.exited = true;
                ended.status = status;
                break;
            }
            poll(nullptr, 0, 50);
        }
        // A child still running at the deadline is killed and reaped, so no zombie is left; exited
        // stays false to tell the caller.
        if (!ended.exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // The stderr file is read either way, so a failed assertion can show what the program
        // said.
        std::ifstream err(std::string(TempDir().utf8_str()) + "/stderr");
        ended.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return ended;
    }

    wxString Temp() const { return TempDir() + "/tmp"; }
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> found;
        wxDir dir(Temp());
        wxString name;
        for (bool more = dir.GetFirst(&name, "sonavel-run-*"); more; more = dir.GetNext(&name)) {
            found.push_back(std::string(name.utf8_str()));
        }
        return found;
    }
    // Every process started by the program carries this in its environment.
    std::set<int> Leftovers() const { return ProcessesWithEnvironment(mMark); }

    void SetUp() override {
        WxTest::SetUp();
        wxFileName::Mkdir(Temp());
        // Unique per test process and moment, so processes left by another test run are never
        // counted or killed here.
        mMark = "KETTOVA_TEST_PROGRAM=" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    void TearDown() override {
        // Anything still carrying the mark is killed, so a failed test leaves no looping
        // interpreter or sleeping process behind.
        for (const int pid : Leftovers()) {
            kill(pid, SIGKILL);
        }
        WxTest::TearDown();
    }

    std::string mMark;
};

TEST_F(ProgramTest, AKilledHostLeavesNoProcessAndItsFilesGoAtTheNextStart) {
    const wxString dir = TempDir();
    const wxString script = dir + "/loop.ny";
    // The script starts a background sleep in a session of its own, prints, then loops for ever.
    std::ofstream(std::string(script.utf8_str()))
        << "(system \"setsid sleep 1000 &\")\n(print \"looping\")\n(loop)\n";
    const std::string config = std::string(PrefsPath().utf8_str());
    const pid_t host =
        Start({"--config", config, "--demo-screenshot", std::string(dir.utf8_str()) + "/shot.png",
               "--demo-script", std::string(script.utf8_str())});
    ASSERT_GT(host, 0);
    // Killed once the script loops: its interpreter and the process it set free are running.
    const bool looping =
        WaitFor([&] { return !RunFolders().empty() && Leftovers().size() >= 3; }, 20000);
    Ended killed;
    if (looping) {
        poll(nullptr, 0, 300);
        kill(host, SIGKILL);
        killed = WaitForEnd(host, std::chrono::seconds(5));
    } else {
        // A limit of 0 kills the host at once, so its stderr can explain why the loop was never
        // seen.
        killed = WaitForEnd(host, std::chrono::seconds(0));
    }
    ASSERT_TRUE(looping) << killed.err;
    EXPECT_TRUE(killed.exited);
    // Every marked process must go within 1.5 s of the host's death, the one started under setsid
    // included.
    EXPECT_TRUE(WaitFor([&] { return Leftovers().empty(); }, 1500))
        << Leftovers().size() << " processes of the run outlived the host";
    // The run's folder (and the folder of the clip's hand-over, when there is one) stays.
    EXPECT_FALSE(RunFolders().empty());

    // The next start, without running anything, takes the dead run's folder away.
    const pid_t next = Start(
        {"--config", config, "--demo-screenshot", std::string(dir.utf8_str()) + "/shot2.png"});
    const Ended ended = WaitForEnd(next, std::chrono::seconds(60));
    EXPECT_TRUE(ended.exited) << ended.err;
    EXPECT_TRUE(RunFolders().empty());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ProgramTest, TheHeadlessRunWithABadSettingsFileSaysSoAndFails) {
    struct Case {
        const char* name;
        const char* config;   // inside the test's folder
        const char* content;  // null: none written
    };
    const Case cases[] = {
        {"a settings file that cannot be written", "file/sonavel.cfg", nullptr},
        {"a settings file that cannot be read", "bad.cfg", "[Kettova\n=\x01[[\n"},
    };
    // The regular file that stands where a folder is expected is written once, before both cases.
    std::ofstream(std::string(TempDir().utf8_str()) + "/file") << "a file, not a folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = std::string(TempDir().utf8_str()) + "/" + c.config;
        if (c.content) {
            std::ofstream(config) << c.content;
        }
        const pid_t host = Start({"--config", config, "--demo-screenshot",
                                  std::string(TempDir().utf8_str()) + "/shot.png"});
        const Ended ended = WaitForEnd(host, std::chrono::seconds(60));
        ASSERT_TRUE(ended.exited) << "still waiting after a minute";
        EXPECT_TRUE(WIFEXITED(ended.status));
        EXPECT_NE(0, WEXITSTATUS(ended.status));
        EXPECT_NE(std::string::npos, ended.err.find("sonavel: ")) << ended.err;
        // The message must name the file when it could not be read, or speak of the configuration
        // when it could not be written.
        EXPECT_NE(std::string::npos, ended.err.find(c.content ? "bad.cfg" : "configuration"))
            << ended.err;
    }
}

// Odd files in the recovery folder, named like the workbench's copies: the host's start reads
// the folder without waiting on any of them, offers only its own copy, and leaves the rest.
TEST_F(ProgramTest, OddFilesInTheRecoveryFolderNeitherHoldTheStartNorGo) {
    const std::string copies = std::string(TempDir().utf8_str()) + "/state/sonavel";
    const std::string elsewhere = std::string(TempDir().utf8_str()) + "/elsewhere.recovery";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(copies), 0700, wxPATH_MKDIR_FULL));
    const std::string copy = "Kettova recovery copy 1\n1000\n0\n\n(unsaved)";
    std::ofstream(copies + "/kettova-99999-0.recovery") << copy;
    std::ofstream(elsewhere) << copy;
    // Named like a copy and its lock: opening a FIFO for reading blocks until a writer comes, so a
    // start that opened them carelessly would hang here.
    ASSERT_EQ(0, mkfifo((copies + "/kettova-1-0.recovery").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((copies + "/kettova-1-0.lock").c_str(), 0600));
    // A symbolic link named like a copy but pointing outside the folder; the target's content is
    // checked unchanged at the end.
    ASSERT_EQ(0, symlink(elsewhere.c_str(), (copies + "/kettova-2-0.recovery").c_str()));

    const pid_t host = Start({"--config", std::string(PrefsPath().utf8_str())});
    ASSERT_GT(host, 0);
    // The question about the one copy of ours comes up: the start went on past the pipes.
    const bool asked = WaitFor([] { return !WindowsTitled("Kettova").empty(); }, 20000);
    // Killed as soon as the question shows or the wait ends; the question is never answered.
    kill(host, SIGKILL);
    const Ended ended = WaitForEnd(host, std::chrono::seconds(5));
    EXPECT_TRUE(asked) << "no window within 20 s: " << ended.err;
    struct stat info;
    // lstat does not follow links, so each odd entry must still exist with its own type: neither
    // removed nor replaced by the start.
    EXPECT_TRUE(lstat((copies + "/kettova-1-0.recovery").c_str(), &info) == 0 &&
                S_ISFIFO(info.st_mode));
    EXPECT_TRUE(lstat((copies + "/kettova-1-0.lock").c_str(), &info) == 0 &&
                S_ISFIFO(info.st_mode));
    EXPECT_TRUE(lstat((copies + "/kettova-2-0.recovery").c_str(), &info) == 0 &&
                S_ISLNK(info.st_mode));
    std::ifstream kept(elsewhere);
    EXPECT_EQ(copy, std::string(std::istreambuf_iterator<char>(kept), {}));
}

}  // namespace
