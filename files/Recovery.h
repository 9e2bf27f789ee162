// Recovery copies of unsaved script text in the user's state folder, so that a crash, a kill
// or a power cut costs at most the last few seconds of typing. One copy per window, written
// atomically in the background; its lock tells a later start whether the window that wrote it
// is still alive.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/timer.h>

// A copy found on disk.
struct RecoveredScript {
    std::string copyPath;
    std::string scriptPath;  // UTF-8 full path; empty for an untitled script
    std::time_t savedAt = 0;
    std::string text;  // UTF-8
};

// $XDG_STATE_HOME/sonavel, else ~/.local/state/sonavel.
std::string RecoveryFolder();

// The copies whose windows have ended without removing them, newest first. Only what is
// plainly a copy of ours counts: a regular file of this user's, of a sane size, with its lock
// (if any) one too. Nothing else in the folder is opened (a pipe would never answer), followed
// or deleted, and the read of the folder never waits.
std::vector<RecoveredScript> FindOrphanedCopies();

// Removes a copy found by FindOrphanedCopies, with its lock (what of them is plainly ours).
void DeleteRecoveryCopy(const RecoveredScript& copy);

// The copy of one window.
class RecoveryStore {
  public:
    RecoveryStore();
    // Waits for a write under way, then removes the copy.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Replaces the copy with `text` (UTF-8) in a thread of its own; returns at once (after a
    // write still under way has finished).
    void Write(const std::string& scriptPath, std::string text);
    // Removes the copy (after a write under way has finished).
    void Remove();
    // Waits until the last write has reached the disk; true if the copy is there.
    bool Flush();
    const std::string& CopyPath() const { return mCopyPath; }

  private:
    bool TakeLock();
    void Join();
    void UseStem(const std::string& stem);

    std::string mStem;  // the folder and the name the copy and its lock start with
    std::string mCopyPath;
    std::string mLockPath;
    int mLockFd = -1;
    std::thread mWriter;
    bool mWritten = false;
};

// Calls back a little while after the last change, and never later than `longest` after the
// first change not yet copied, however steady the typing.
class RecoveryTimer : public wxTimer {
  public:
    using Clock = std::chrono::steady_clock;
    RecoveryTimer(std::function<void()> due, std::chrono::milliseconds pause,
                  std::chrono::milliseconds longest);
    // One change of the text.
    void Touch();
    void Notify() override;

  private:
    std::function<void()> mDue;
    std::chrono::milliseconds mPause;
    std::chrono::milliseconds mLongest;
    Clock::time_point mDeadline;
};
