#include "run/RunFolder.h"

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

const char kPrefix[] = "kettova-run-";

std::string TempRoot() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// Physical walk, deepest first: a symbolic link inside is removed, never followed.
void RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

RunFolder::~RunFolder() {
    Remove();
}

void RunFolder::Remove() {
    if (!mPath.empty()) {
        RemoveTree(mPath);
        mPath.clear();
    }
    if (mLock >= 0) {
        close(mLock);
        mLock = -1;
    }
}

bool RunFolder::Create(std::string* why) {
    Remove();
    std::string name = TempRoot() + "/" + kPrefix + "XXXXXX";
    // mkdtemp makes it 0700 under a name nobody could have taken before.
    if (!mkdtemp(&name[0])) {
        *why = "cannot make a folder for the run in " + TempRoot() + ": " + strerror(errno);
        return false;
    }
    // Locked at once, so that another window's start looking for abandoned folders leaves it.
    const int lock = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        *why = "cannot lock the run's folder " + name + ": " + strerror(errno);
        if (lock >= 0) {
            close(lock);
        }
        rmdir(name.c_str());
        return false;
    }
    mPath = name;
    mLock = lock;
    return true;
}

bool RunFolder::WriteFile(const std::string& name, const char* bytes, size_t size,
                          std::string* why) {
    const std::string path = PathOf(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool ok = fd >= 0 && WriteAll(fd, bytes, size);
    const int error = errno;
    if (fd >= 0 && close(fd) != 0 && ok) {
        *why = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    if (!ok) {
        *why = "cannot write " + path + ": " + strerror(error);
    }
    return ok;
}

void RunFolder::RemoveAbandoned() {
    const std::string root = TempRoot();
    DIR* dir = opendir(root.c_str());
    if (!dir) {
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0) {
            continue;
        }
        const std::string path = root + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info;
        // Only this user's own folders, and only while holding the lock, so that a run
        // cannot be starting in it meanwhile.
        if (fstat(fd, &info) == 0 && info.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveTree(path);
        }
        close(fd);
    }
    closedir(dir);
}
