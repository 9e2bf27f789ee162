// One interpreter child process, in a process group of its own: its standard input is a
// pipe filled before it starts, its standard output and error share one pipe that a reader
// thread empties, and Stop ends the whole group. Every process the run starts carries a tag
// of the run's own in its environment, so that those which leave the group are found too:
// when the run ends, all of them are ended and reaped. A watchdog process does the same if
// the host dies first. No toolkit code, so any thread may ask.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/HostApi.h"

class SONAVEL_API NyquistProcess {
  public:
    // Called on the reader thread when output starts to wait and when the process has ended.
    using Notify = std::function<void()>;

    explicit NyquistProcess(Notify notify);
    // Ends the process group if it still runs and waits for the reader thread.
    ~NyquistProcess();
    NyquistProcess(const NyquistProcess&) = delete;
    NyquistProcess& operator=(const NyquistProcess&) = delete;

    // Runs `argv` (argv[0] is a path, run as it is, no shell) in the folder `workdir` with
    // `input` as its whole standard input, and the host's environment with `environment`
    // (NAME=value entries) put over it. On failure `error` says why and nothing runs.
    bool Start(const std::vector<std::string>& argv, const std::string& input,
               const std::string& workdir, const std::vector<std::string>& environment,
               std::string* error);

    // A polite signal (SIGTERM) to the group now, SIGKILL after a short grace.
    void Stop();

    // Moves the output collected so far to the end of `out`; false when there was none.
    bool TakeOutput(std::string& out);
    // The group has gone, the child was reaped and all of its output has been collected
    // (what TakeOutput has not yet taken is still there).
    bool HasEnded() const;
    // As waitpid gave it; meaningful once HasEnded.
    int GetWaitStatus() const;
    bool WasStopped() const;
    pid_t GetProcessGroup() const { return mGroup; }

    // How long Stop waits before it kills.
    static constexpr std::chrono::milliseconds kStopGrace{400};
    // The name of the environment variable that tags the processes of a run.
    static constexpr const char* kRunTagName = "SONAVEL_RUN";

  private:
    void ReadUntilEnd();
    // Kills the group and every process with the run's tag, and reaps those that are (or
    // become) this process's children, until none is left or a second has passed.
    void EndEveryProcess();
    void StartWatchdog();
    void EndWatchdog();

    Notify mNotify;
    pid_t mGroup = -1;
    int mOutput = -1;
    std::string mTag;  // "SONAVEL_RUN=<token>", as in the environment of the run
    pid_t mWatchdog = -1;
    int mWatchdogPipe = -1;  // its end closes when the host ends, however it ends
    std::thread mReader;

    mutable std::mutex mMutex;
    std::condition_variable mRoom;  // the UI took output: the reader may read again
    std::string mCollected;
    bool mEnded = false;
    bool mStopped = false;
    std::chrono::steady_clock::time_point mStopTime;
    int mWaitStatus = 0;
};
