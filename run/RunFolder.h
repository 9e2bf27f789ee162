// RunFolder: a private folder of Kettova's own for one run (0700, in $TMPDIR, else /tmp), where
// the files Kettova adds to the run live: its copy of the script, what the interpreter writes
// for it. Removed with everything in it when the run ends; one left by a host that died is
// removed at the next run's start. It is Kettova's, not the host's run folder: the host's
// ways of running a script are not Kettova's to rely on.
#pragma once

#include <string>

class RunFolder {
  public:
    RunFolder() = default;
    // Removes the folder and everything in it.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Makes a fresh, empty folder readable by this user only. On failure `why` says so and
    // Path() stays empty.
    bool Create(std::string* why);
    // Removes the folder now; Path() is empty again.
    void Remove();
    const std::string& Path() const { return mPath; }
    std::string PathOf(const std::string& name) const { return mPath + "/" + name; }
    // Writes `size` bytes as the file `name` in the folder, replacing one of that name.
    bool WriteFile(const std::string& name, const char* bytes, size_t size, std::string* why);

    // Removes this user's run folders whose run has ended without removing them (a killed
    // host): a folder in use is locked by its run, one whose lock is free has no owner.
    static void RemoveAbandoned();

  private:
    std::string mPath;
    int mLock = -1;  // the folder itself, opened and locked for as long as the run lasts
};
