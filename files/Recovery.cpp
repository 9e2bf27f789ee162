// Crash recovery: the copies on disk, and the window's part (files/Kettova members).
#include "files/Recovery.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "files/ScriptText.h"
#include "host/text/TextDecoding.h"
#include "host/text/WriteAll.h"

namespace {

const char kMagic[] = "Kettova recovery copy 1\n";
const char kPrefix[] = "kettova-";
const char kCopySuffix[] = ".recovery";
const char kLockSuffix[] = ".lock";

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Creates `path` and its missing parents, private to the user.
bool MakeFolder(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// The longest copy a start reads: far more than any script the editor can hold.
constexpr size_t kMaxCopyBytes = size_t(256) << 20;

// Whether the entry at `path` is plainly a file of ours: a regular file (a link is not
// followed) that belongs to this user. Anything else in the folder is left alone: never
// opened, followed or deleted.
bool IsOurs(const std::string& path, struct stat* info = nullptr) {
    struct stat found;
    if (lstat(path.c_str(), &found) != 0 || !S_ISREG(found.st_mode) || found.st_uid != geteuid()) {
        return false;
    }
    if (info) {
        *info = found;
    }
    return true;
}

// Opens a file of ours; -1 for anything else. The open neither follows a link nor waits on a
// pipe put there since the look, and what it opened must still be the file looked at.
int OpenOurs(const std::string& path, int flags) {
    struct stat seen;
    if (!IsOurs(path, &seen)) {
        return -1;
    }
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_ino != seen.st_ino || opened.st_dev != seen.st_dev ||
        !S_ISREG(opened.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

void RemoveIfOurs(const std::string& path) {
    if (IsOurs(path)) {
        unlink(path.c_str());
    }
}

bool ReadFile(const std::string& path, std::string* bytes) {
    const int fd = OpenOurs(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    const bool read = fstat(fd, &info) == 0 && size_t(info.st_size) <= kMaxCopyBytes &&
                      ReadAllBytes(fd, bytes, info.st_size, kMaxCopyBytes);
    close(fd);
    return read;
}

// The copy's layout: the magic line, the time, the length of the path, the path, a line
// feed, then the text itself.
bool ParseCopy(const std::string& bytes, RecoveredScript* copy) {
    const size_t magic = sizeof kMagic - 1;
    if (bytes.compare(0, magic, kMagic) != 0) {
        return false;
    }
    char* end = nullptr;
    const char* p = bytes.c_str() + magic;
    const long long when = std::strtoll(p, &end, 10);
    if (end == p || *end != '\n') {
        return false;
    }
    p = end + 1;
    const unsigned long long length = std::strtoull(p, &end, 10);
    if (end == p || *end != '\n') {
        return false;
    }
    const size_t pathAt = static_cast<size_t>(end + 1 - bytes.c_str());
    if (length > bytes.size() || pathAt + length >= bytes.size() ||
        bytes[pathAt + length] != '\n') {
        return false;
    }
    copy->savedAt = static_cast<std::time_t>(when);
    copy->scriptPath = bytes.substr(pathAt, length);
    copy->text = bytes.substr(pathAt + length + 1);
    return true;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Whether the window that wrote the copy with this lock is gone: its lock is gone or free. A
// lock that is not plainly ours keeps its copy from being offered.
bool Orphaned(const std::string& lockPath) {
    if (!Exists(lockPath)) {
        return true;
    }
    const int fd = OpenOurs(lockPath, O_RDWR);
    if (fd < 0) {
        return false;
    }
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

std::string LockPathOf(const std::string& copyPath) {
    return copyPath.substr(0, copyPath.size() - (sizeof kCopySuffix - 1)) + kLockSuffix;
}

std::atomic<unsigned> gStoreCount{0};

}  // namespace

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        return std::string(state) + "/sonavel";
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Not a folder other users share (copies hold the user's unsaved text): the home
        // folder the system has on record.
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir && *user->pw_dir ? user->pw_dir : nullptr;
    }
    return std::string(home ? home : "/tmp") + "/.local/state/sonavel";
}

std::vector<RecoveredScript> FindOrphanedCopies() {
    std::vector<RecoveredScript> found;
    const std::string folder = RecoveryFolder();
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return found;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0) {
            continue;
        }
        // A window killed while it wrote leaves its unfinished copy; one killed before its
        // first copy was complete, a lock alone.
        const std::string unfinished = std::string(kCopySuffix) + ".new";
        if (EndsWith(name, unfinished) || EndsWith(name, kLockSuffix)) {
            const std::string stem =
                folder + "/" +
                name.substr(0, name.size() - (EndsWith(name, kLockSuffix) ? sizeof kLockSuffix - 1
                                                                          : unfinished.size()));
            if (!Exists(stem + kCopySuffix) && Orphaned(stem + kLockSuffix)) {
                RemoveIfOurs(stem + kCopySuffix + ".new");
                RemoveIfOurs(stem + kLockSuffix);
            }
            continue;
        }
        if (!EndsWith(name, kCopySuffix)) {
            continue;
        }
        RecoveredScript copy;
        copy.copyPath = folder + "/" + name;
        std::string bytes;
        if (!Orphaned(LockPathOf(copy.copyPath)) || !ReadFile(copy.copyPath, &bytes) ||
            !ParseCopy(bytes, &copy)) {
            continue;
        }
        found.push_back(std::move(copy));
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const RecoveredScript& a, const RecoveredScript& b) {
        return a.savedAt > b.savedAt;
    });
    return found;
}

void DeleteRecoveryCopy(const RecoveredScript& copy) {
    RemoveIfOurs(copy.copyPath);
    RemoveIfOurs(copy.copyPath + ".new");
    RemoveIfOurs(LockPathOf(copy.copyPath));
}

RecoveryStore::RecoveryStore() {
    mStem = RecoveryFolder() + "/" + kPrefix + std::to_string(getpid()) + "-" +
            std::to_string(gStoreCount++);
    UseStem(mStem);
}

void RecoveryStore::UseStem(const std::string& stem) {
    mCopyPath = stem + kCopySuffix;
    mLockPath = stem + kLockSuffix;
}

RecoveryStore::~RecoveryStore() {
    Remove();
    if (mLockFd >= 0) {
        unlink(mLockPath.c_str());
        close(mLockFd);
    }
}

bool RecoveryStore::TakeLock() {
    if (mLockFd >= 0) {
        return true;
    }
    if (!MakeFolder(RecoveryFolder())) {
        return false;
    }
    // A process ending with this one's number may have left its copy under this name (process
    // numbers come round again, and in a container every start may get the same one): that
    // copy waits to be offered, so this window takes a name of its own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0) {
            UseStem(mStem + "-" + std::to_string(attempt));
        }
        // Whatever has the name (a link to nowhere too) keeps it.
        if (Exists(mCopyPath)) {
            continue;
        }
        const int fd = open(mLockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        // Another start may have taken the fresh file for a stale lock and removed it: a lock
        // on a file no longer there guards nothing.
        struct stat held, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            stat(mLockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            mLockFd = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

void RecoveryStore::Join() {
    if (mWriter.joinable()) {
        mWriter.join();
    }
}

void RecoveryStore::Write(const std::string& scriptPath, std::string text) {
    Join();
    // The lock is there before the copy: a start that finds the copy also finds it held.
    if (!TakeLock()) {
        return;
    }
    mWritten = true;
    std::string header = kMagic;
    header += std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
    header += std::to_string(scriptPath.size()) + "\n" + scriptPath + "\n";
    mWriter = std::thread([copy = mCopyPath, header = std::move(header), text = std::move(text)] {
        const std::string temporary = copy + ".new";
        // Never through a link, nor into a pipe, left under the name.
        const int fd =
            open(temporary.c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return;
        }
        const bool written = WriteAll(fd, header.data(), header.size()) &&
                             WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
        if (close(fd) != 0 || !written || rename(temporary.c_str(), copy.c_str()) != 0) {
            unlink(temporary.c_str());
        }
    });
}

void RecoveryStore::Remove() {
    Join();
    if (mWritten) {
        unlink(mCopyPath.c_str());
        mWritten = false;
    }
}

bool RecoveryStore::Flush() {
    Join();
    return access(mCopyPath.c_str(), F_OK) == 0;
}

RecoveryTimer::RecoveryTimer(std::function<void()> due, std::chrono::milliseconds pause,
                             std::chrono::milliseconds longest)
    : mDue(std::move(due)), mPause(pause), mLongest(longest) {}

void RecoveryTimer::Touch() {
    const Clock::time_point now = Clock::now();
    if (!IsRunning()) {
        mDeadline = now + mLongest;
        StartOnce(static_cast<int>(mPause.count()));
    } else if (now + mPause < mDeadline) {
        StartOnce(static_cast<int>(mPause.count()));
    }
}

void RecoveryTimer::Notify() {
    mDue();
}

// ---- the window's part ----

namespace {

// A few seconds after typing pauses, and at most ten seconds behind.
constexpr std::chrono::milliseconds kPause{2000};
constexpr std::chrono::milliseconds kLongest{10000};

}  // namespace

void Kettova::StartRecovery() {
    mRecoveryStore = new RecoveryStore();
    mRecoveryTimer = new RecoveryTimer([this] { WriteRecoveryCopy(); }, kPause, kLongest);
    OfferRecoveryCopies();
}

void Kettova::FinishRecovery() {
    delete mRecoveryTimer;
    mRecoveryTimer = nullptr;
    // A clean end: the text was saved or the user let it go.
    delete mRecoveryStore;
    mRecoveryStore = nullptr;
}

void Kettova::ScheduleRecoveryCopy() {
    if (mRecoveryTimer) {
        mRecoveryTimer->Touch();
    }
}

void Kettova::WriteRecoveryCopy() {
    if (!mRecoveryStore || !mScriptEditor || !mScriptEditor->IsModified()) {
        return;
    }
    const wxString path =
        mScriptFile.GetFullName().empty() ? wxString() : mScriptFile.GetFullPath();
    mRecoveryStore->Write(std::string(path.utf8_str()), mScriptEditor->GetValueUtf8());
}

void Kettova::RemoveRecoveryCopy() {
    if (mRecoveryTimer) {
        mRecoveryTimer->Stop();
    }
    if (mRecoveryStore) {
        mRecoveryStore->Remove();
    }
}

void Kettova::OfferRecoveryCopies() {
    for (const RecoveredScript& copy : FindOrphanedCopies()) {
        const wxString path = wxString::FromUTF8(copy.scriptPath.data(), copy.scriptPath.size());
        const wxString name =
            path.empty() ? _("untitled script") : "\"" + wxFileName(path).GetFullName() + "\"";
        const wxString when = wxDateTime(static_cast<time_t>(copy.savedAt)).Format("%c");
        const int answer = wxMessageBox(
            wxString::Format(_("Kettova ended without saving the changes to %s. A copy of them "
                               "was kept at %s.\nRecover the unsaved text?"),
                             name, when),
            _("Kettova"), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES) {
            DeleteRecoveryCopy(copy);
            continue;
        }
        // The file on disk is left alone: it changes only when the user saves.
        bool changedSince = false;
        if (!path.empty()) {
            mScriptFile = wxFileName(path);
            wxString ignored;
            DecodeReport report;
            FileStamp stamp;
            const bool read = ReadScriptFile(path, &ignored, nullptr, &report, &stamp);
            mScriptFormat = read ? report.format : TextFormat();
            // The text came from the file as it was then: one changed after the copy was made
            // is not what the editor knows, and Save asks before writing over it.
            changedSince = read && stamp.modified.tv_sec > copy.savedAt;
            KeepDiskStamp(read && !changedSince ? stamp : FileStamp());
            mEditorHoldsFile = true;
        } else {
            mScriptFile.SetFullName(wxEmptyString);
            mScriptFormat = TextFormat();
            KeepDiskStamp(FileStamp());
            mEditorHoldsFile = false;
        }
        // The text event marks the editor modified; a copy of its own follows.
        std::wstring text;
        DecodeUtf8(copy.text.data(), copy.text.size(), text);
        mScriptEditor->SetValue(wxString(text));
        mScriptEditor->MarkDirty();
        UpdateTitle();
        if (changedSince) {
            ShowFileNotice(wxString::Format(_("The file \"%s\" has changed on disk since the "
                                              "recovered text was copied. Save asks before "
                                              "writing over it."),
                                            mScriptFile.GetFullName()));
        }
        // The text's own copy is on disk before the old one goes: a crash now loses nothing.
        WriteRecoveryCopy();
        if (!mRecoveryStore->Flush()) {
            return;  // the old copy stays; it is offered again at the next start
        }
        DeleteRecoveryCopy(copy);
        // One text in the editor: other copies wait for the next start.
        return;
    }
}
