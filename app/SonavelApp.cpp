// The stand-in host program: a project window that loads mod-kettova and runs Nyquist.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/Demo.h"
#include "app/HostSession.h"
#include "host/Project.h"

namespace {

// Without a user, a problem the toolkit would show in a message box (an unwritable settings
// file, say) would wait forever for an answer: it goes to stderr, and the run counts as failed.
class StderrLog : public wxLog {
  public:
    bool HadErrors() const { return mErrors > 0; }

  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override {
        if (level > wxLOG_Message) {
            return;
        }
        if (level <= wxLOG_Error) {
            ++mErrors;
        }
        fprintf(stderr, "sonavel: %s\n", static_cast<const char*>(message.utf8_str()));
    }

  private:
    int mErrors = 0;
};

}  // namespace

class SonavelApp : public wxApp {
  public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        wxCmdLineParser parser(argc, argv);
        parser.AddOption(
            "", "module",
            "the module to load (default: the build folder's, else the installed one)");
        parser.AddOption("", "config", "the settings file (default: the user's config folder)");
        parser.AddOption("", "nyquist", "the Nyquist interpreter (default: ny from PATH)");
        parser.AddOption("", "audio",
                         "a sound file the project starts with (WAV, AIFF, FLAC, Ogg...)");
        parser.AddOption("", "demo-screenshot",
                         "open the workbench, save a PNG of it to this path, and quit");
        parser.AddOption("", "demo-script", "with --demo-screenshot: open and run this script");
        parser.AddOption("", "demo-expect",
                         "with --demo-script: the file holding what the script must print");
        parser.AddSwitch("h", "help", "show this help", wxCMD_LINE_OPTION_HELP);
        if (parser.Parse() != 0) {
            return false;
        }
        HostSession::Options options;
        parser.Found("module", &options.modulePath);
        parser.Found("config", &options.configPath);
        parser.Found("nyquist", &options.nyquistPath);
        parser.Found("audio", &options.audioPath);
        mDemo = parser.Found("demo-screenshot", &mDemoOptions.picturePath);
        if (mDemo) {
            wxLog::DisableTimestamp();
            mLog = new StderrLog;
            delete wxLog::SetActiveTarget(mLog);
            // Nobody is there to answer the workbench's offer of the user's crash-recovery
            // copies, and the demonstration must not take or delete them either: it keeps its
            // state in a folder of its own.
            if (!UsePrivateStateFolder()) {
                return false;
            }
        }
        parser.Found("demo-script", &mDemoOptions.scriptPath);
        parser.Found("demo-expect", &mDemoOptions.expectedPath);
        options.showErrors = !mDemo;
        if (!mSession.Start(options)) {
            return false;
        }
        if (mDemo) {
            CallAfter([this] {
                mExitCode = RunDemo(mSession, mDemoOptions);
                if (SonavelProject* project = mSession.Project()) {
                    project->Close(true);
                }
            });
        }
        return true;
    }

    int OnRun() override {
        const int loopResult = wxApp::OnRun();
        // The workbench's destructor writes its settings: let the toolkit delete the
        // windows before the settings are flushed and closed.
        DeletePendingObjects();
        mSession.Finish();
        if (mDemo && mLog->HadErrors() && mExitCode == 0) {
            mExitCode = 1;
        }
        if (!mStateFolder.empty()) {
            wxFileName::Rmdir(mStateFolder, wxPATH_RMDIR_RECURSIVE);
        }
        return mDemo ? mExitCode : loopResult;
    }

  private:
    bool UsePrivateStateFolder() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sonavel-demo-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            wxLogError("cannot make a folder for the demonstration's state in %s",
                       tmp && *tmp ? tmp : "/tmp");
            return false;
        }
        mStateFolder = wxString::FromUTF8(pattern.c_str());
        setenv("XDG_STATE_HOME", pattern.c_str(), 1);
        return true;
    }

    HostSession mSession;
    wxString mStateFolder;
    bool mDemo = false;
    DemoOptions mDemoOptions;
    int mExitCode = 0;
    StderrLog* mLog = nullptr;  // owned by the toolkit as its log target
};

wxIMPLEMENT_APP(SonavelApp);
