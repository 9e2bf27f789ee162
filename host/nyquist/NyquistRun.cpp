#include "host/nyquist/NyquistRun.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/intl.h>

#include "host/nyquist/NyquistProcess.h"
#include "host/nyquist/NyquistRunFolder.h"
#include "host/text/TextDecoding.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of passing output on may keep the event loop from everything else.
constexpr std::chrono::milliseconds kSlice{2};
// Output goes to std::cout in pieces of about this size, each ending at a newline where
// there is one: the view takes one piece at a time.
constexpr size_t kPiece = 8 * 1024;

// The runtime folders of Debian's interpreter, for an interpreter started without its
// wrapper script (which sets them itself).
constexpr const char* kDefaultLispPath = "/usr/share/nyquist/runtime:/usr/share/nyquist/lib";

bool IsRunnable(const std::string& path, std::string* why) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *why = "no such file";
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    if (access(path.c_str(), X_OK) != 0) {
        *why = "not executable";
        return false;
    }
    return true;
}

std::string SearchPath() {
    const char* path = getenv("PATH");
    return path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// The file that running `program` would start, as the shell would find it: a name with a
// slash is taken as it stands, any other is looked up on PATH.
bool FindProgram(const std::string& program, std::string* found, std::string* why) {
    if (program.empty()) {
        *why = "no program named";
        return false;
    }
    if (program.find('/') != std::string::npos) {
        *found = program;
        return IsRunnable(program, why);
    }
    const std::string path = SearchPath();
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? colon : colon - start);
        if (dir.empty()) {
            dir = ".";
        }
        const std::string candidate = dir + "/" + program;
        std::string ignored;
        if (IsRunnable(candidate, &ignored)) {
            *found = candidate;
            return true;
        }
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    *why = "not found on PATH (" + path + ")";
    return false;
}

wxString FromBytes(const std::string& bytes) {
    std::wstring text;
    DecodeUtf8(bytes.data(), bytes.size(), text);
    return wxString(text);
}

// A value as one short line of a status bar.
wxString OneLine(const wxString& text, size_t limit = 200) {
    wxString line;
    bool space = false;
    for (const wxUniChar c : text) {
        if (c < 32 || c == 127) {
            space = !line.empty();
            continue;
        }
        if (space) {
            line += ' ';
            space = false;
        }
        line += c;
        if (line.length() >= limit) {
            line += wxString::FromUTF8("\xE2\x80\xA6");
            break;
        }
    }
    return line;
}

// The signal that ended the interpreter, or 0. A wrapper shell reports its child's death by
// a signal as an exit status above 128.
int SignalOf(int status) {
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) < 128 + 65) {
        return WEXITSTATUS(status) - 128;
    }
    return 0;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(NyquistRun, wxEvtHandler)
    EVT_THREAD(wxID_ANY, NyquistRun::OnOutputReady)
wxEND_EVENT_TABLE()

NyquistRun::NyquistRun(bool echo) : mEcho(echo), mToken(nyquistmarks::NewToken()), mFilter(mToken) {}
// clang-format on

NyquistRun::~NyquistRun() = default;

void NyquistRun::Stop() {
    mStopRequested = true;
    if (mProcess) {
        mProcess->Stop();
    }
}

void NyquistRun::Say(const wxString& line) {
    if (mEcho) {
        if (mLineOpen) {
            std::cout << '\n';
        }
        mLineOpen = false;
        std::cout << line.utf8_str() << '\n';
        std::cout.flush();
    }
}

NyquistRun::Result NyquistRun::Execute(const wxString& program, const wxString& origin,
                                       const wxString& script, NyquistRunFolder* folder) {
    mProgram = program;
    Result result;
    const wxString who = origin.empty() ? wxString::Format("\"%s\"", program)
                                        : wxString::Format("\"%s\" (%s)", program, origin);
    const auto cannotRun = [&](const std::string& why) {
        result.outcome = Outcome::NotStarted;
        result.message =
            wxString::Format(_("Cannot run the Nyquist interpreter %s: %s"), who, FromBytes(why));
        Say(result.message);
        return result;
    };

    if (!wxTheApp) {
        return cannotRun("the host has no event loop to run it from");
    }
    std::string interpreter;
    std::string why;
    if (!FindProgram(std::string(program.utf8_str()), &interpreter, &why)) {
        return cannotRun(why);
    }
    // The script goes to the interpreter as a file of its own, byte for byte as the user
    // wrote it; only the driver, which names that file, passes through its input.
    const wxScopedCharBuffer bytes = script.utf8_str();
    if (bytes.length() == 0 && !script.empty()) {
        return cannotRun("the script cannot be written as UTF-8");
    }
    // The interpreter works in a folder of the run's own: it loads an init.lsp from its
    // working folder before its runtime's, and nothing of the host's current folder may run.
    if (folder) {
        mFolder = folder;
    } else {
        NyquistRunFolder::RemoveAbandoned();
        mOwnFolder = std::make_unique<NyquistRunFolder>();
        mFolder = mOwnFolder.get();
        if (!mOwnFolder->Create(&why)) {
            ForgetFolder();
            return cannotRun(why);
        }
    }
    if (!mFolder->WriteFile(kScriptFileName, bytes.data(), bytes.length(), &why)) {
        ForgetFolder();
        return cannotRun(why);
    }
    // On a pipe the interpreter's output is block-buffered: run it line-buffered, so that
    // each line arrives as it is printed.
    std::vector<std::string> argv;
    std::string stdbuf;
    std::string ignored;
    if (FindProgram("stdbuf", &stdbuf, &ignored)) {
        argv = {stdbuf, "-oL"};
    }
    argv.push_back(interpreter);

    std::vector<std::string> environment;
    if (!getenv("XLISPPATH") && access("/usr/share/nyquist/runtime", R_OK) == 0) {
        environment.push_back(std::string("XLISPPATH=") + kDefaultLispPath);
    }

    mProcess = std::make_unique<NyquistProcess>([this] { QueueEvent(new wxThreadEvent); });
    if (!mProcess->Start(
            argv, MakeNyquistDriver(mFolder->PathOf(kScriptFileName), mToken, mBefore, mAfter),
            mFolder->Path(), environment, &why)) {
        mProcess.reset();
        ForgetFolder();
        return cannotRun(why);
    }
    if (mStopRequested) {
        mProcess->Stop();
    }

    mLoop = std::make_unique<wxGUIEventLoop>();
    wxTheApp->Bind(wxEVT_IDLE, &NyquistRun::OnAppIdle, this);
    mLoop->Run();
    wxTheApp->Unbind(wxEVT_IDLE, &NyquistRun::OnAppIdle, this);
    mLoop.reset();

    result = Conclude();
    mProcess.reset();
    ForgetFolder();
    // A run further out that ended while this one ran waits for an idle turn to see it.
    wxWakeUpIdle();
    return result;
}

void NyquistRun::OnOutputReady(wxThreadEvent&) {
    if (mProcess && !mDone) {
        Pump();
    }
    EndLoopIfDone();
}

void NyquistRun::OnAppIdle(wxIdleEvent& event) {
    event.Skip();
    if (mProcess && !mDone && Pump()) {
        event.RequestMore();
    }
    EndLoopIfDone();
}

bool NyquistRun::Pump() {
    const Clock::time_point deadline = Clock::now() + kSlice;
    bool wrote = false;
    bool more = false;
    for (;;) {
        // Also when the output is not shown: a script that prints without pause would keep
        // the loop here, and the user's Stop with it.
        if (Clock::now() >= deadline) {
            more = true;
            break;
        }
        if (mWritten == mLines.size()) {
            mLines.clear();
            mWritten = 0;
            if (mFilterFinished) {
                mDone = true;
                break;
            }
            // Whether it had ended is asked first: output taken after that is all there is.
            const bool ended = mProcess->HasEnded();
            mIncoming.clear();
            if (mProcess->TakeOutput(mIncoming)) {
                mFilter.Feed(mIncoming.data(), mIncoming.size(), mLines);
                if (!mEcho) {
                    mWritten = mLines.size();
                }
                continue;
            }
            if (!ended) {
                break;
            }
            mFilter.Finish(mLines);
            mFilterFinished = true;
            if (!mEcho) {
                mWritten = mLines.size();
            }
            continue;
        }
        const char* piece = mLines.data() + mWritten;
        size_t length = mLines.size() - mWritten;
        if (length > kPiece) {
            const void* newline = memrchr(piece, '\n', kPiece);
            length = newline ? static_cast<const char*>(newline) - piece + 1 : kPiece;
        }
        std::cout.write(piece, length);
        mLineOpen = piece[length - 1] != '\n';
        mWritten += length;
        wrote = true;
    }
    if (wrote) {
        std::cout.flush();
    }
    return more;
}

void NyquistRun::EndLoopIfDone() {
    // Only the innermost loop can end: a run that finished while a later one runs inside it
    // ends when that one has returned.
    if (mDone && mLoop && mLoop->IsRunning()) {
        mLoop->ScheduleExit();
    }
}

NyquistRun::Result NyquistRun::Conclude() {
    Result result;
    const bool stopped = mProcess->WasStopped();
    const int status = mProcess->GetWaitStatus();
    switch (mFilter.GetStage()) {
        case NyquistOutputFilter::Stage::Done:
            if (mFilter.ScriptFailed()) {
                result.outcome = Outcome::ScriptError;
                const wxString error = OneLine(FromBytes(mFilter.GetLastLine()));
                result.message = error.StartsWith("error:")
                                     ? wxString::Format(_("Nyquist %s"), error)
                                     : wxString(_("The Nyquist script failed"));
            } else {
                result.outcome = Outcome::Finished;
                result.value = FromBytes(mFilter.GetValue());
                result.message =
                    wxString::Format(_("Nyquist script returned: %s"), OneLine(result.value));
            }
            break;
        case NyquistOutputFilter::Stage::Starting:
            if (stopped) {
                result.outcome = Outcome::Stopped;
                result.message = _("Nyquist script stopped");
                break;
            } else {
                wxString why =
                    WIFSIGNALED(status)
                        ? wxString::Format(_("it was ended by signal %d"), WTERMSIG(status))
                        : wxString::Format(_("it exited with status %d"), WEXITSTATUS(status));
                why += _(" before running the script");
                if (!mFilter.GetLastChatter().empty()) {
                    why += ": " + OneLine(FromBytes(mFilter.GetLastChatter()));
                }
                result.outcome = Outcome::NotStarted;
                result.message = wxString::Format(
                    _("Cannot run the Nyquist interpreter \"%s\": %s"), mProgram, why);
                Say(result.message);
            }
            break;
        default:
            if (stopped) {
                result.outcome = Outcome::Stopped;
                result.message = _("Nyquist script stopped");
            } else if (const int signal = SignalOf(status)) {
                result.outcome = Outcome::Ended;
                result.message =
                    wxString::Format(_("The Nyquist interpreter was ended by signal %d"), signal);
                Say(result.message);
            } else {
                result.outcome = Outcome::Ended;
                result.message = _("The Nyquist interpreter ended before the script finished");
            }
            break;
    }
    return result;
}
