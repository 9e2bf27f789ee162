/*
 * Creates a uniquely named folder under the temporary root with mkdtemp, which makes it readable
 * by this user only. It keeps an exclusive flock on an open descriptor of that folder for as long
 * as the object lives. The destructor removes the tree while the lock is still held and closes the
 * descriptor only afterwards. RemoveAbandoned treats any prefixed folder whose lock it can take as
 * belonging to no live run.
 */
#include "host/nyquist/NyquistRunFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/text/WriteAll.h"

namespace {

const char kPrefix[] = "sonavel-run-";

std::string TempRoot() {
    const char* dir = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return dir && *dir ? dir : "/tmp";
}

// Errors are ignored and 0 keeps the walk going, so one entry that cannot be removed does not stop
// the rest.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

void RemoveTree(const std::string& path) {
    // FTW_DEPTH visits a folder's contents before the folder itself, so each folder is empty when
    // its turn comes; FTW_PHYS removes symbolic links rather than following them.
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

NyquistRunFolder::~NyquistRunFolder() {
    if (!mPath.empty()) {
        RemoveTree(mPath);
    }
    if (mLock >= 0) {
        close(mLock);
    }
}

bool NyquistRunFolder::Create(std::string* why) {
    std::string name = TempRoot() + "/" + kPrefix + "XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so afterwards name holds the real path.
    if (!mkdtemp(&name[0])) {
        *why = "cannot make a folder for the run in " + TempRoot() + ": " + strerror(errno);
        return false;
    }
    // Locked at once: another host's start that looks for abandoned folders finds it taken.
    const int lock = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        *why = "cannot lock the run's folder " + name + ": " + strerror(errno);
        if (lock >= 0) {
            close(lock);
        }
        // The folder was just made and is still empty, so rmdir is enough.
        rmdir(name.c_str());
        return false;
    }
    mPath = name;
    mLock = lock;
    return true;
}

bool NyquistRunFolder::WriteFile(const std::string& name, const char* bytes, size_t size,
                                 std::string* why) {
    const std::string path = PathOf(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    if (!WriteAll(fd, bytes, size)) {
        *why = "cannot write " + path + ": " + strerror(errno);
        // The message was built before this close, so it carries the errno of the failed write.
        close(fd);
        return false;
    }
    // A write error that appears only at close is reported too.
    if (close(fd) != 0) {
        *why = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}

void NyquistRunFolder::RemoveAbandoned() {
    const std::string root = TempRoot();
    DIR* dir = opendir(root.c_str());
    if (!dir) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        // sizeof counts the terminating NUL, hence the - 1.
        if (strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0) {
            continue;
        }
        const std::string path = root + "/" + entry->d_name;
        // O_NOFOLLOW makes the open fail on a symbolic link that carries the prefix, so only real
        // folders are removed.
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info;
        // Only this user's own folders; the lock is taken while the folder goes, so that a
        // run cannot be starting in it meanwhile.
        if (fstat(fd, &info) == 0 && info.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveTree(path);
        }
        close(fd);
    }
    closedir(dir);
}
