// One application of a Nyquist effect: runs the script in the stand-alone interpreter from a
// nested event loop and passes what the script prints to std::cout as it arrives (flushed at
// each turn, a line still without its newline too), on the thread that called Execute.
#pragma once

#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/string.h>

#include "host/nyquist/NyquistProtocol.h"

class NyquistProcess;
class NyquistRunFolder;
class wxEventLoopBase;
class wxIdleEvent;
class wxThreadEvent;

class NyquistRun : public wxEvtHandler {
  public:
    enum class Outcome {
        Finished,     // the script ran to its end; `value` is its value
        ScriptError,  // a form of the script failed; the message is in the output
        Stopped,      // Stop ended it
        Ended,        // the interpreter ended before the script did (exit, crash)
        NotStarted,   // the interpreter could not be run; `message` says why
    };
    struct Result {
        Outcome outcome = Outcome::NotStarted;
        wxString value;    // the script's value, as the interpreter printed it
        wxString message;  // one line for the project's status bar
    };

    // `echo`: what the script prints goes to std::cout; otherwise it is thrown away.
    explicit NyquistRun(bool echo);
    ~NyquistRun() override;

    // Runs `script` with the interpreter `program` (a name looked up on PATH, or a path;
    // `origin` says where the choice came from, for the message when it cannot be run) and
    // returns when the interpreter and everything it started have ended and its output has
    // been passed on. The toolkit's events are dispatched meanwhile. The run works in `folder`
    // (made by the caller, who may have put the run's other files there); without one it makes
    // a folder of its own for the length of the run.
    Result Execute(const wxString& program, const wxString& origin, const wxString& script,
                   NyquistRunFolder* folder = nullptr);
    // Lisp that the interpreter evaluates before the script and after its value (see
    // MakeNyquistDriver); set before Execute.
    void SetDriverHooks(const std::string& before, const std::string& after) {
        mBefore = before;
        mAfter = after;
    }
    // Asks the run to end now; Execute returns soon after.
    void Stop();

    // The script's file in the run's folder.
    static constexpr const char* kScriptFileName = "script.ny";

  private:
    void OnOutputReady(wxThreadEvent& event);
    void OnAppIdle(wxIdleEvent& event);
    // Passes output on for a few milliseconds; true when more is waiting.
    bool Pump();
    void Say(const wxString& line);
    void EndLoopIfDone();
    Result Conclude();
    // The run no longer uses its folder; one of its own is removed.
    void ForgetFolder() {
        mFolder = nullptr;
        mOwnFolder.reset();
    }

    bool mEcho;
    bool mStopRequested = false;
    bool mDone = false;
    // The token of the marks around the script's output, new for every run.
    std::string mToken;
    // The run's private folder, the interpreter's working folder, while Execute runs: the
    // caller's, or mOwnFolder.
    NyquistRunFolder* mFolder = nullptr;
    std::unique_ptr<NyquistRunFolder> mOwnFolder;
    std::unique_ptr<NyquistProcess> mProcess;
    std::unique_ptr<wxEventLoopBase> mLoop;
    NyquistOutputFilter mFilter;
    std::string mIncoming;  // taken from the process, not yet filtered
    std::string mLines;     // filtered, not yet written
    size_t mWritten = 0;    // how much of mLines has been written
    bool mFilterFinished = false;
    bool mLineOpen = false;  // the last text written did not end its line
    wxString mProgram;
    std::string mBefore;
    std::string mAfter;

    wxDECLARE_EVENT_TABLE();
};
