#include "NyquistProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Output not yet taken by the user-interface thread. When it is this large the reader stops
// reading, the pipe fills and the interpreter waits: a script that prints without end cannot
// eat the host's memory, and the view lags little behind the interpreter, so what a Stop
// still has to show is little. The pipe is kept small for the same reason.
constexpr size_t kBacklog = 8 * 1024;
constexpr int kPipeSize = 16 * 1024;
constexpr size_t kReadSize = 16 * 1024;
// After the child has gone, how long others of its group may keep the output open before
// they are killed, and how long an outsider holding it is waited for.
constexpr milliseconds kLeftoverGrace{200};
constexpr milliseconds kGiveUp{2000};

std::string Describe(const char* what, int error) {
    return std::string(what) + ": " + strerror(error);
}

// Fills the child's input before the child exists, so that writing can neither block on a
// child that never reads nor raise SIGPIPE in the host.
bool FillInput(int fd, const std::string& input, std::string* error) {
    if (input.size() > 65536 && fcntl(fd, F_SETPIPE_SZ, static_cast<int>(input.size())) < 0) {
        *error = Describe("cannot pass the script to the interpreter", errno);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = Describe("cannot pass the script to the interpreter", errno);
            return false;
        }
        done += n;
    }
    return true;
}

// While a run is under way the host adopts the orphans of its descendants: the interpreter
// may be a wrapper script whose real interpreter outlives it by a moment when both are
// signalled, and an orphan that only the system's first process may reap can linger as a
// zombie. Adopted, it is reaped with the rest of the run's group.
std::mutex gAdoptMutex;
int gRunsAdopting = 0;

void StartAdopting() {
    std::lock_guard<std::mutex> lock(gAdoptMutex);
    if (gRunsAdopting++ == 0) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
}

void StopAdopting() {
    std::lock_guard<std::mutex> lock(gAdoptMutex);
    if (--gRunsAdopting == 0) {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
}

}  // namespace

NyquistProcess::NyquistProcess(Notify notify) : mNotify(std::move(notify)) {}

NyquistProcess::~NyquistProcess() {
    if (mReader.joinable()) {
        Stop();
        mReader.join();
    }
    if (mOutput >= 0) {
        close(mOutput);
    }
}

bool NyquistProcess::Start(const std::vector<std::string>& argv, const std::string& input,
                           std::string* error) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        *error = Describe("cannot make a pipe", errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = Describe("cannot make a pipe", errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    const bool filled = FillInput(in[1], input, error);
    close(in[1]);
    if (!filled) {
        close(in[0]);
        close(out[0]);
        close(out[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The host's own descriptors (display connection, other runs' pipes) stay out.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

    // Its own group, so that Stop reaches whatever the interpreter starts (a wrapper script
    // runs the real interpreter as its child); signals as a fresh process has them, whatever
    // the host blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int sig :
         {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2}) {
        sigaddset(&signals, sig);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    StartAdopting();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    if (failed != 0) {
        StopAdopting();
        *error = strerror(failed);
        close(out[0]);
        return false;
    }
    mGroup = pid;
    mOutput = out[0];
    fcntl(mOutput, F_SETPIPE_SZ, kPipeSize);
    mReader = std::thread(&NyquistProcess::ReadUntilEnd, this);
    return true;
}

void NyquistProcess::Stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mGroup < 0 || mEnded || mStopped) {
        return;
    }
    mStopped = true;
    mStopTime = Clock::now();
    kill(-mGroup, SIGTERM);
    mRoom.notify_all();
}

bool NyquistProcess::TakeOutput(std::string& out) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCollected.empty()) {
        return false;
    }
    if (out.empty()) {
        out.swap(mCollected);
    } else {
        out += mCollected;
    }
    mCollected.clear();
    mRoom.notify_all();
    return true;
}

bool NyquistProcess::HasEnded() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEnded;
}

int NyquistProcess::GetWaitStatus() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaitStatus;
}

bool NyquistProcess::WasStopped() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStopped;
}

void NyquistProcess::ReadUntilEnd() {
    char buffer[kReadSize];
    bool endOfOutput = false;
    bool reaped = false;
    bool killed = false;
    bool killedLeftovers = false;
    int status = 0;
    Clock::time_point reapedAt;
    for (;;) {
        const Clock::time_point now = Clock::now();
        bool stopped;
        Clock::time_point stopTime;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            stopped = mStopped;
            stopTime = mStopTime;
        }
        if (stopped && !killed && now - stopTime >= kStopGrace) {
            kill(-mGroup, SIGKILL);
            killed = true;
        }
        if (!reaped) {
            const pid_t r = waitpid(mGroup, &status, WNOHANG);
            if (r == mGroup || (r < 0 && errno == ECHILD)) {
                reaped = true;
                reapedAt = now;
            }
        }
        if (reaped && endOfOutput) {
            break;
        }
        if (reaped) {
            // The interpreter is gone but its output is still open: what it started in its
            // group belongs to the run and ends with it.
            if (!killedLeftovers && now - reapedAt >= kLeftoverGrace) {
                kill(-mGroup, SIGKILL);
                killedLeftovers = true;
            }
            if (now - reapedAt >= kGiveUp) {
                break;
            }
        }
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (mCollected.size() >= kBacklog && !endOfOutput) {
                mRoom.wait_for(lock, milliseconds(20));
                continue;
            }
        }
        if (endOfOutput) {
            poll(nullptr, 0, 5);
            continue;
        }
        pollfd ready{mOutput, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = read(mOutput, buffer, sizeof buffer);
        if (n > 0) {
            bool wasEmpty;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                wasEmpty = mCollected.empty();
                mCollected.append(buffer, n);
            }
            if (wasEmpty) {
                mNotify();
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            endOfOutput = true;
        }
    }
    // Nothing of the run may outlive it: not a process the interpreter left behind, nor a
    // zombie. The group's other members are this process's children by now (adopted).
    const Clock::time_point limit = Clock::now() + milliseconds(1000);
    for (;;) {
        while (waitpid(-mGroup, nullptr, WNOHANG) > 0) {
        }
        if (kill(-mGroup, 0) != 0 || Clock::now() >= limit) {
            break;
        }
        kill(-mGroup, SIGKILL);
        poll(nullptr, 0, 5);
    }
    StopAdopting();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWaitStatus = status;
        mEnded = true;
    }
    mNotify();
}
