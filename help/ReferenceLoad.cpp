/*
 * Keeps one background reading of the reference for each pair of manual folder and word list file.
 * For hands out a shared load from a registry of weak pointers, and Start runs
 * NyquistReference::Read on a thread of its own, once. IfReady and Wait take the result from the
 * shared future, and every access to that future goes under mMutex. The destructor waits for a
 * reading still going on.
 */
#include "help/ReferenceLoad.h"

#include <chrono>
#include <map>
#include <utility>

#include "help/NyquistReference.h"

std::shared_ptr<ReferenceLoad> ReferenceLoad::For(const std::string& manualFolder,
                                                  const std::string& wordListFile) {
    static std::mutex registryMutex;
    // Weak pointers let a load go when its last holder does; a later For with the same pair then
    // makes a new load that reads the files again.
    static std::map<std::pair<std::string, std::string>, std::weak_ptr<ReferenceLoad>> registry;
    const std::lock_guard<std::mutex> lock(registryMutex);
    std::weak_ptr<ReferenceLoad>& slot = registry[{manualFolder, wordListFile}];
    std::shared_ptr<ReferenceLoad> load = slot.lock();
    if (!load) {
        load = std::make_shared<ReferenceLoad>(manualFolder, wordListFile);
        slot = load;
    }
    return load;
}

ReferenceLoad::ReferenceLoad(std::string manualFolder, std::string wordListFile)
    : mFolder(std::move(manualFolder)), mWordList(std::move(wordListFile)) {}

ReferenceLoad::~ReferenceLoad() {
    if (mResult.valid()) {
        mResult.wait();
    }
}

void ReferenceLoad::Start() {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mResult.valid()) {
        return;
    }
    // The task captures copies of the two paths, not this, so it reads no member while it runs.
    mResult = std::async(std::launch::async, [folder = mFolder, wordList = mWordList] {
                  return std::shared_ptr<const NyquistReference>(
                      std::make_shared<NyquistReference>(NyquistReference::Read(folder, wordList)));
              }).share();
}

bool ReferenceLoad::Started() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mResult.valid();
}

const NyquistReference* ReferenceLoad::IfReady() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (!mResult.valid() ||
        mResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return nullptr;
    }
    return mResult.get().get();
}

const NyquistReference& ReferenceLoad::Wait() {
    Start();
    std::shared_future<std::shared_ptr<const NyquistReference>> result;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // The future is copied under the lock and waited on outside it, so IfReady and Started on
        // other threads do not block for the whole reading.
        result = mResult;
    }
    return *result.get();
}
