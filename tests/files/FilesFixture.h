// Small fixtures for the script-file tests: files of given bytes, and scopes that make the
// disk refuse what a user's disk can refuse.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/string.h>

// Writes `bytes` to `path` (creating or replacing it) and returns the path.
inline wxString WriteBytes(const wxString& path, const std::string& bytes) {
    wxFFile file(path, "wb");
    EXPECT_TRUE(file.IsOpened()) << path;
    EXPECT_TRUE(file.Write(bytes.data(), bytes.size()) == bytes.size());
    return path;
}

// Removes a file or an empty folder, if there is one.
inline void RemoveIfThere(const wxString& path) {
    std::remove(path.fn_str());
}

inline std::string ReadBytes(const wxString& path) {
    std::string bytes;
    FILE* fp = fopen(path.fn_str(), "rb");
    if (!fp) {
        return "<missing>";
    }
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, fp)) > 0) {
        bytes.append(buffer, got);
    }
    fclose(fp);
    return bytes;
}

inline mode_t ModeOf(const wxString& path) {
    struct stat info;
    return stat(path.fn_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Files left in `folder` (hidden ones too), sorted.
inline std::vector<wxString> FilesIn(const wxString& folder) {
    std::vector<wxString> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN | wxDIR_DIRS);
         more; more = dir.GetNext(&name)) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs as an ordinary user for its lifetime when the tests run as root, so that file
// permissions count (root may write anything). Files the code must reach have to be open to
// others then.
class Unprivileged {
  public:
    Unprivileged() {
        if (geteuid() == 0) {
            mWasRoot = setegid(65534) == 0 && seteuid(65534) == 0;
            EXPECT_TRUE(mWasRoot) << "cannot drop to an ordinary user";
        }
    }
    ~Unprivileged() {
        if (mWasRoot) {
            EXPECT_EQ(0, seteuid(0));
            EXPECT_EQ(0, setegid(0));
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

  private:
    bool mWasRoot = false;
};

// A disk that fills up after `bytes` bytes of any one file: writes beyond fail part way, as on
// a full disk or an exhausted quota.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

// A small file system of its own (tmpfs) mounted on `folder` for its lifetime, for a disk that
// is really full. Needs the right to mount (root); `Mounted()` tells whether it is there.
class SmallDisk {
  public:
    SmallDisk(const wxString& folder, const char* size) : mFolder(folder.fn_str()) {
        const std::string options = std::string("size=") + size + ",mode=0777";
        mMounted =
            mount("tmpfs", mFolder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mMounted) {
            EXPECT_EQ(0, umount2(mFolder.c_str(), MNT_DETACH));
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mMounted; }

    // Makes the file system read-only, as a disk mounted so or remounted after errors.
    void MakeReadOnly() const {
        EXPECT_EQ(0, mount(nullptr, mFolder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr));
    }

    // Fills what room is left with a file of its own.
    void Fill() const {
        FILE* fp = fopen((mFolder + "/filler").c_str(), "wb");
        ASSERT_NE(nullptr, fp);
        std::vector<char> block(4096, 'f');
        while (fwrite(block.data(), 1, block.size(), fp) == block.size() && fflush(fp) == 0) {
        }
        fclose(fp);
    }

  private:
    std::string mFolder;
    bool mMounted = false;
};
