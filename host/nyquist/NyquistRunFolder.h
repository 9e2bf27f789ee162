// NyquistRunFolder: a run's private folder. The interpreter works in it, so that nothing of
// the host's current folder is loaded, and the files a run hands to the interpreter (the
// script, sound files) live in it. It is removed with everything in it when the run ends;
// one left behind by a host that died is removed at the next start.
#pragma once

#include <string>

#include "host/HostApi.h"

class SONAVEL_API NyquistRunFolder {
  public:
    NyquistRunFolder() = default;
    // Removes the folder and everything in it.
    ~NyquistRunFolder();
    NyquistRunFolder(const NyquistRunFolder&) = delete;
    NyquistRunFolder& operator=(const NyquistRunFolder&) = delete;

    // Makes a fresh, empty folder in the temporary folder ($TMPDIR, else /tmp), readable by
    // this user only. On failure `why` says so and Path() stays empty.
    bool Create(std::string* why);
    // The folder's full path; empty before Create.
    const std::string& Path() const { return mPath; }
    // The full path of `name` inside the folder.
    std::string PathOf(const std::string& name) const { return mPath + "/" + name; }
    // Writes `size` bytes as the file `name` in the folder, replacing one of that name.
    bool WriteFile(const std::string& name, const char* bytes, size_t size, std::string* why);

    // Removes the run folders of hosts that have ended without removing them (killed, crashed).
    // A folder in use is locked by its run, whichever process that is; one whose lock is free
    // has no owner any more.
    static void RemoveAbandoned();

  private:
    std::string mPath;
    int mLock = -1;  // the folder itself, opened and locked for as long as the run lasts
};
