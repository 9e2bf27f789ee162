// ReferenceLoad: the installed reference read once per process, in a thread of its own, when
// a window first needs it; shared by every window naming the same manual folder and word list,
// and let go with the last of them. Needs no display.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>

class NyquistReference;

class ReferenceLoad {
  public:
    // The one load of these two files, made if none is alive.
    static std::shared_ptr<ReferenceLoad> For(const std::string& manualFolder,
                                              const std::string& wordListFile);
    ReferenceLoad(std::string manualFolder, std::string wordListFile);
    // Waits for a reading still going on.
    ~ReferenceLoad();

    // Starts the reading in a thread of its own, once; returns at once.
    void Start();
    bool Started() const;
    // The reference once read; null before.
    const NyquistReference* IfReady() const;
    // Starts the reading if need be, and waits for it.
    const NyquistReference& Wait();

  private:
    const std::string mFolder;
    const std::string mWordList;
    mutable std::mutex mMutex;
    std::shared_future<std::shared_ptr<const NyquistReference>> mResult;
};
