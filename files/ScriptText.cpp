#include "files/ScriptText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>

#include "host/text/WriteAll.h"

namespace {

bool Fail(wxString* reason, const wxString& why) {
    if (reason) {
        *reason = why;
    }
    return false;
}

bool FailWithError(wxString* reason, const wxString& what, int error) {
    return Fail(reason, wxString::Format("%s (%s)", what, wxSysErrorMsgStr(error)));
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file that is really written; that file need not exist yet.
bool ResolveLinks(std::string* path, wxString* reason) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (lstat(path->c_str(), &link) != 0) {
            if (errno == ENOENT) {
                return true;
            }
            return FailWithError(reason, _("the file cannot be reached"), errno);
        }
        if (!S_ISLNK(link.st_mode)) {
            return true;
        }
        std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path->c_str(), &target[0], target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            return FailWithError(reason, _("the link cannot be followed"),
                                 length < 0 ? errno : ENAMETOOLONG);
        }
        target.resize(static_cast<size_t>(length));
        *path = target[0] == '/' ? target : FolderOf(*path) + "/" + target;
    }
    return FailWithError(reason, _("the link cannot be followed"), ELOOP);
}

// A fresh file beside `target`, created with the permissions a new file gets here (the
// process's umask and the folder's default rules apply).
int CreateTemporary(const std::string& target, std::string* temporary) {
    static std::mt19937 gen{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i) {
            name += kLetters[gen() % (sizeof kLetters - 1)];
        }
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *temporary = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Whether a failure to create or rename a file in the folder still leaves the file itself
// writable.
bool FolderRefused(int error) {
    return error == EACCES || error == EPERM;
}

// Rewrites the file itself: its other names (hard links) see the new text, and its folder
// need not be writable. A longer text takes its room first, by writing its tail past the old
// end, so that a full disk refuses before a byte of the old text is overwritten. (Reserving
// with posix_fallocate fails on file systems that cannot reserve: the C library's stand-in
// reads the file, and this descriptor is write-only.)
bool WriteInPlace(const std::string& target, const std::string& bytes, wxString* reason) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return FailWithError(reason, _("the file cannot be written"), errno);
    }
    auto fail = [&](int error) {
        close(fd);
        return FailWithError(reason, _("the file cannot be written"), error);
    };
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return fail(errno);
    }
    const size_t head = std::min(bytes.size(), static_cast<size_t>(info.st_size));
    if (bytes.size() > head) {
        if (lseek(fd, static_cast<off_t>(head), SEEK_SET) != static_cast<off_t>(head) ||
            !WriteAll(fd, bytes.data() + head, bytes.size() - head)) {
            const int error = errno;
            // Give the file its old size back: the old text itself was not touched.
            (void)ftruncate(fd, info.st_size);
            return fail(error);
        }
    }
    if (lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, bytes.data(), head) ||
        ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) {
        return fail(errno);
    }
    if (close(fd) != 0) {
        return FailWithError(reason, _("the file cannot be written"), errno);
    }
    return true;
}

// File times from a clock this coarse (FAT's two seconds) can stay the same across a change.
constexpr std::time_t kClockTick = 2;

size_t HashOf(const std::string& bytes) {
    return std::hash<std::string_view>{}(bytes);
}

void Stamp(const struct stat& info, const std::string& bytes, FileStamp* stamp) {
    stamp->known = true;
    stamp->device = info.st_dev;
    stamp->inode = info.st_ino;
    stamp->size = info.st_size;
    stamp->modified = info.st_mtim;
    stamp->changed = info.st_ctim;
    clock_gettime(CLOCK_REALTIME, &stamp->taken);
    stamp->hash = HashOf(bytes);
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the stamp was taken well after the file's last change, so that no later change can
// have left the same times behind.
bool Settled(const FileStamp& stamp) {
    return stamp.taken.tv_sec - stamp.modified.tv_sec > kClockTick &&
           stamp.taken.tv_sec - stamp.changed.tv_sec > kClockTick;
}

// Writes `bytes` to the file at `path` (see WriteScriptFile); `written` gets the file that was
// really written, its links followed.
bool WriteScriptBytes(const wxString& path, const std::string& bytes, wxString* reason,
                      std::string* written) {
    const wxCharBuffer name = path.fn_str();
    if (path.empty() || !name.data() || name.length() == 0) {
        return FailWithError(reason, _("the file cannot be created"), ENOENT);
    }

    std::string& target = *written;
    target.assign(name.data(), name.length());
    if (!ResolveLinks(&target, reason)) {
        return false;
    }
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            return Fail(reason, _("the target is not a regular file"));
        }
        // Renaming needs only the folder's permission; a file the user may not write keeps
        // its protection.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return FailWithError(reason, _("the file cannot be written"), errno);
        }
    }

    // Other names of the file would keep the old text if a new file took this name; and a new
    // file would belong to this user, where the old one belongs to another who may then lose
    // their own script (its group, their right to write it).
    if (exists && (old.st_nlink > 1 || (old.st_uid != geteuid() && geteuid() != 0))) {
        return WriteInPlace(target, bytes, reason);
    }

    std::string temporary;
    const int fd = CreateTemporary(target, &temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists && FolderRefused(error)) {
            return WriteInPlace(target, bytes, reason);
        }
        return FailWithError(reason, _("the file cannot be created"), error);
    }
    auto abandon = [&](const wxString& what, int error) {
        close(fd);
        unlink(temporary.c_str());
        return FailWithError(reason, what, error);
    };
    if (exists) {
        // Keep owner and group where the system allows it, then the mode (a change of owner
        // may clear the set-id bits).
        if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
            fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            return abandon(_("the permissions cannot be kept"), errno);
        }
    }
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        return abandon(_("the file cannot be written"), errno);
    }
    if (fsync(fd) != 0) {
        return abandon(_("the file cannot be written"), errno);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return FailWithError(reason, _("the file cannot be written"), error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        // A folder with the sticky bit lets only the file's owner replace it.
        if (exists && FolderRefused(error)) {
            return WriteInPlace(target, bytes, reason);
        }
        return FailWithError(reason, _("the file cannot be replaced"), error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        close(folder);
    }
    return true;
}

enum class ReadResult { Read, Missing, Unopened, NotRegular, Failed, TooLong };

// Reads the regular file at `name` whole, to at most `limit` bytes; `info` gets what the read
// file is. Never opens a folder, a pipe or a device (one put there after the look neither), whose
// reading could block or never end. On failure errno says why.
ReadResult ReadRegular(const char* name, struct stat* info, std::string* bytes,
                       size_t limit = SIZE_MAX) {
    if (stat(name, info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unopened;
    }
    if (!S_ISREG(info->st_mode)) {
        return ReadResult::NotRegular;
    }
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return ReadResult::Unopened;
    }
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        close(fd);
        return ReadResult::NotRegular;
    }
    const bool read = ReadAllBytes(fd, bytes, info->st_size, limit);
    const int error = errno;
    close(fd);
    errno = error;
    return read ? ReadResult::Read : error == EFBIG ? ReadResult::TooLong : ReadResult::Failed;
}

}  // namespace

bool StampFile(const wxString& path, FileStamp* stamp) {
    *stamp = FileStamp();
    const wxCharBuffer name = path.fn_str();
    struct stat info;
    std::string bytes;
    if (path.empty() || !name.data() ||
        ReadRegular(name.data(), &info, &bytes) != ReadResult::Read) {
        return false;
    }
    Stamp(info, bytes, stamp);
    return true;
}

DiskChange CompareWithDisk(const wxString& path, FileStamp* stamp, wxString* reason) {
    const wxCharBuffer name = path.fn_str();
    struct stat info;
    if (path.empty() || !name.data() || stat(name.data(), &info) != 0) {
        if (path.empty() || !name.data() || errno == ENOENT || errno == ENOTDIR) {
            return DiskChange::Vanished;
        }
        FailWithError(reason, _("it cannot be reached"), errno);
        return DiskChange::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(reason, _("it is not a regular file"));
        return DiskChange::NotAFile;
    }
    if (!stamp->known || info.st_size != stamp->size) {
        return DiskChange::Changed;
    }
    if (info.st_dev == stamp->device && info.st_ino == stamp->inode &&
        SameTime(info.st_mtim, stamp->modified) && SameTime(info.st_ctim, stamp->changed) &&
        Settled(*stamp)) {
        return DiskChange::Same;
    }
    // The times tell nothing for sure: the bytes do.
    std::string bytes;
    switch (ReadRegular(name.data(), &info, &bytes, size_t(stamp->size))) {
        case ReadResult::Read:
            break;
        case ReadResult::Missing:
            return DiskChange::Vanished;
        case ReadResult::TooLong:
            return DiskChange::Changed;
        case ReadResult::NotRegular:
            Fail(reason, _("it is not a regular file"));
            return DiskChange::NotAFile;
        case ReadResult::Unopened:
            FailWithError(reason, _("it cannot be opened"), errno);
            return DiskChange::Unreadable;
        case ReadResult::Failed:
            FailWithError(reason, _("it cannot be read"), errno);
            return DiskChange::Unreadable;
    }
    if (off_t(bytes.size()) != stamp->size || HashOf(bytes) != stamp->hash) {
        return DiskChange::Changed;
    }
    Stamp(info, bytes, stamp);
    return DiskChange::Same;
}

bool ReadAllBytes(int fd, std::string* bytes, long sizeHint, size_t limit) {
    bytes->clear();
    bytes->reserve(std::min(sizeHint > 0 ? static_cast<size_t>(sizeHint) : 0, limit));
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (static_cast<size_t>(got) > limit - bytes->size()) {
            errno = EFBIG;
            return false;
        }
        bytes->append(buffer, static_cast<size_t>(got));
    }
}

wxString NormaliseLineEnds(const wxString& text) {
    wxString result = text;
    result.Replace("\r\n", "\n");
    result.Replace("\r", "\n");
    return result;
}

bool ReadScriptFile(const wxString& path, wxString* text, wxString* reason, DecodeReport* report,
                    FileStamp* stamp) {
    const wxCharBuffer name = path.fn_str();
    if (path.empty() || !name.data() || name.length() == 0) {
        return FailWithError(reason, _("it cannot be opened"), ENOENT);
    }
    struct stat info;
    std::string bytes;
    switch (ReadRegular(name.data(), &info, &bytes)) {
        case ReadResult::Read:
            break;
        case ReadResult::Missing:
        case ReadResult::Unopened:
            return FailWithError(reason, _("it cannot be opened"), errno);
        // A folder, a pipe or a device is no script: reading one could block or never end.
        case ReadResult::NotRegular:
            return Fail(reason, _("it is not a regular file"));
        case ReadResult::TooLong:
        case ReadResult::Failed:
            return FailWithError(reason, _("it cannot be read"), errno);
    }

    DecodeReport found;
    const std::wstring decoded = DecodeText(bytes.data(), bytes.size(), &found);
    if (found.undecodable) {
        return Fail(reason, _("its text cannot be decoded"));
    }
    // The native text control shows nothing at all of a text that holds a NUL, and saving
    // what it shows would destroy the file.
    if (found.holdsNul) {
        return Fail(reason, _("it holds a NUL character, which the script editor cannot show"));
    }
    *text = wxString(decoded);
    if (report) {
        *report = found;
    }
    if (stamp) {
        Stamp(info, bytes, stamp);
    }
    return true;
}

bool WriteScriptFile(const wxString& path, const wxString& text, wxString* reason,
                     const TextFormat& format, FileStamp* stamp) {
    const std::wstring_view chars(text.wc_str(), text.length());
    if (!CanEncode(chars, format)) {
        return Fail(reason, _("the text holds characters that its encoding cannot hold"));
    }
    std::string bytes;
    EncodeText(chars, format, bytes);
    std::string target;
    if (!WriteScriptBytes(path, bytes, reason, &target)) {
        return false;
    }
    if (stamp) {
        // Another program's write from now on leaves other times or other bytes.
        struct stat info;
        if (stat(target.c_str(), &info) == 0) {
            Stamp(info, bytes, stamp);
        } else {
            *stamp = FileStamp();
        }
    }
    return true;
}
