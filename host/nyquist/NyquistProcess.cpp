#include "host/nyquist/NyquistProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host/nyquist/NyquistProtocol.h"
#include "host/text/WriteAll.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Output not yet taken by the user-interface thread. When it is this large the reader stops
// reading, the pipe fills and the interpreter waits: a script that prints without end cannot
// eat the host's memory. It is large enough that the interpreter goes on printing on the
// other processor while the view lays out what it was given (a few KB made the two take
// turns), and small enough that what a Stop still has to show is shown quickly. The pipe is
// kept small for the same reason.
constexpr size_t kBacklog = 64 * 1024;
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
    if (!WriteAll(fd, input.data(), input.size())) {
        *error = Describe("cannot pass the script to the interpreter", errno);
        return false;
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

// ---- the processes of a run, found by their tag ----
//
// Everything here uses system calls only, no memory allocation and no locks: the watchdog
// runs it in a forked child of a program with threads.

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

// Whether the environment of process `pid` (a name under /proc) holds `entry` exactly.
bool EnvironHolds(int proc, const char* pid, const char* entry, size_t length) {
    char path[64];
    size_t n = 0;
    for (const char* c = pid; *c && n < 40; ++c) {
        path[n++] = *c;
    }
    for (const char* c = "/environ"; *c; ++c) {
        path[n++] = *c;
    }
    path[n] = 0;
    const int fd = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    long matched = 0;  // bytes of `entry` matched in the current variable; -1: not this one
    bool found = false;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got && !found; ++i) {
            const char c = buffer[i];
            if (c == 0) {
                found = matched == static_cast<long>(length);
                matched = 0;
            } else if (matched >= 0 && matched < static_cast<long>(length) && c == entry[matched]) {
                ++matched;
            } else {
                matched = -1;
            }
        }
        if (found) {
            break;
        }
    }
    close(fd);
    return found;
}

// Calls `found` for every process whose environment holds `entry`; returns how many there are.
int ForEachTagged(const char* entry, size_t length, void (*found)(pid_t, void*), void* context) {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return 0;
    }
    int count = 0;
    alignas(8) char buffer[8192];
    for (;;) {
        const long n = syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        for (long offset = 0; offset < n;) {
            const auto* entryOfDir = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            offset += entryOfDir->reclen;
            pid_t pid = 0;
            const char* c = entryOfDir->name;
            for (; *c >= '0' && *c <= '9'; ++c) {
                pid = pid * 10 + (*c - '0');
            }
            if (*c != 0 || pid <= 0) {
                continue;
            }
            if (EnvironHolds(proc, entryOfDir->name, entry, length)) {
                found(pid, context);
                ++count;
            }
        }
    }
    close(proc);
    return count;
}

void KillFound(pid_t pid, void*) {
    kill(pid, SIGKILL);
}

void Nap(long milliseconds) {
    timespec pause{0, milliseconds * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The watchdog: waits until the host's end of `guard` closes, then ends every process of the
// run. A run that ended in the host says so with a byte first: the host has ended its
// processes already, and their group's number may by now be another program's.
[[noreturn]] void Watch(int guard, pid_t group, const char* tag, size_t length) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        sigaction(sig, &ignore, nullptr);
    }
    // Out of the host's group: a Ctrl+C at the host's terminal must not end the watchdog first.
    setpgid(0, 0);
    for (int fd = 0; fd < guard; ++fd) {
        close(fd);
    }
    if (syscall(SYS_close_range, guard + 1, ~0U, 0) != 0) {
        for (int fd = guard + 1; fd < 4096; ++fd) {
            close(fd);
        }
    }
    char byte;
    for (;;) {
        const ssize_t n = read(guard, &byte, 1);
        if (n == 1) {
            _exit(0);
        }
        if (n == 0 || (n < 0 && errno != EINTR)) {
            break;
        }
    }
    for (int round = 0; round < 100; ++round) {
        kill(-group, SIGKILL);
        if (ForEachTagged(tag, length, KillFound, nullptr) == 0) {
            break;
        }
        Nap(10);
    }
    _exit(0);
}

}  // namespace

NyquistProcess::NyquistProcess(Notify notify) : mNotify(std::move(notify)) {}

NyquistProcess::~NyquistProcess() {
    if (mReader.joinable()) {
        Stop();
        mReader.join();
    }
    EndWatchdog();
    if (mOutput >= 0) {
        close(mOutput);
    }
}

bool NyquistProcess::Start(const std::vector<std::string>& argv, const std::string& input,
                           const std::string& workdir, const std::vector<std::string>& environment,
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
    if (!workdir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    }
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

    // The host's environment, with the given entries and the run's tag put over it.
    mTag = std::string(kRunTagName) + "=" + nyquistmarks::NewToken();
    std::vector<std::string> given = environment;
    given.push_back(mTag);
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = strchr(*entry, '=');
        const size_t nameLength = equals ? equals - *entry + 1 : strlen(*entry);
        bool replaced = false;
        for (const std::string& mine : given) {
            replaced = replaced || mine.compare(0, nameLength, *entry, nameLength) == 0;
        }
        if (!replaced) {
            env.push_back(*entry);
        }
    }
    for (const std::string& mine : given) {
        env.push_back(const_cast<char*>(mine.c_str()));
    }
    env.push_back(nullptr);

    StartAdopting();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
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
    StartWatchdog();
    mReader = std::thread(&NyquistProcess::ReadUntilEnd, this);
    return true;
}

void NyquistProcess::StartWatchdog() {
    int guard[2];
    if (pipe2(guard, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t group = mGroup;
    const char* tag = mTag.c_str();
    const size_t length = mTag.size();
    const pid_t pid = fork();
    if (pid == 0) {
        Watch(guard[0], group, tag, length);
    }
    close(guard[0]);
    if (pid < 0) {
        close(guard[1]);
        return;
    }
    mWatchdog = pid;
    mWatchdogPipe = guard[1];
}

void NyquistProcess::EndWatchdog() {
    if (mWatchdog < 0) {
        return;
    }
    const char done = 1;
    (void)WriteAll(mWatchdogPipe, &done, 1);
    close(mWatchdogPipe);
    mWatchdogPipe = -1;
    while (waitpid(mWatchdog, nullptr, 0) < 0 && errno == EINTR) {
    }
    mWatchdog = -1;
}

namespace {

struct Killed {
    std::vector<pid_t> pids;
};

void KillAndRemember(pid_t pid, void* context) {
    kill(pid, SIGKILL);
    auto& killed = static_cast<Killed*>(context)->pids;
    for (const pid_t known : killed) {
        if (known == pid) {
            return;
        }
    }
    killed.push_back(pid);
}

}  // namespace

void NyquistProcess::EndEveryProcess() {
    // A process of the run that left its group (setsid) is found by its tag. Once killed it is
    // reaped here if it is this process's child (the host adopts the run's orphans), else
    // waited for until it has gone: none may outlive the run, not even as a zombie.
    Killed killed;
    const Clock::time_point limit = Clock::now() + milliseconds(1000);
    for (;;) {
        kill(-mGroup, SIGKILL);
        const int alive = ForEachTagged(mTag.c_str(), mTag.size(), KillAndRemember, &killed);
        while (waitpid(-mGroup, nullptr, WNOHANG) > 0) {
        }
        size_t left = 0;
        for (pid_t& pid : killed.pids) {
            if (pid <= 0) {
                continue;
            }
            const pid_t r = waitpid(pid, nullptr, WNOHANG);
            if (r == pid || (r < 0 && kill(pid, 0) != 0)) {
                pid = 0;
            } else {
                ++left;
            }
        }
        const bool groupGone = kill(-mGroup, 0) != 0;
        if ((alive == 0 && left == 0 && groupGone) || Clock::now() >= limit) {
            break;
        }
        poll(nullptr, 0, 2);
    }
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
                EndEveryProcess();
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
    // Nothing of the run may outlive it: not a process the interpreter left behind, in its
    // group or out of it, nor a zombie.
    EndEveryProcess();
    EndWatchdog();
    StopAdopting();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWaitStatus = status;
        mEnded = true;
    }
    mNotify();
}
