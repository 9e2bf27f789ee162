// NyquistReference: what the installed Nyquist package says about its words, read from its
// files: signatures from the manual's [LISP] lines (else from the word list's templates), the
// place in the manual that tells of a word, and the names completion offers. Needs no display.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "help/ManualIndex.h"
#include "help/ManualLink.h"
#include "help/Signature.h"

class NyquistReference {
  public:
    struct Entry {
        std::string name;     // lower case
        Signature signature;  // empty for a variable
        ManualLink link;      // where the manual tells of it; empty if nowhere
    };

    // The files of a manual folder and a word list, as read (pages by file name).
    struct Files {
        std::string manualFolder;  // absolute
        bool hasIndex = false;
        std::string index;             // indx.html
        std::vector<IndexTerm> terms;  // its terms, read once
        std::vector<std::pair<std::string, std::string>> pages;
        bool hasWordList = false;
        std::string wordList;
    };

    // Reads the manual in `manualFolder` (its index indx.html and the pages the index links to)
    // and the word list file. Either may be missing or unreadable: what they would give is
    // then absent. Only regular files are read, each up to kMaxFileBytes.
    static NyquistReference Read(const std::string& manualFolder, const std::string& wordListFile);
    static Files ReadFiles(const std::string& manualFolder, const std::string& wordListFile);
    // The reference the files give.
    static NyquistReference FromFiles(const Files& files);
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;

    bool HasManual() const { return mHasManual; }
    bool HasWordList() const { return mHasWordList; }
    const std::string& ManualFolder() const { return mFolder; }
    size_t Size() const { return mEntries.size(); }
    const std::vector<Entry>& Entries() const { return mEntries; }

    // The entry of `name` (any case); null if the package knows no such word.
    const Entry* Find(std::string_view name) const;
    // The names that start with `typed` (any case), then those that contain it, each in
    // alphabetical order, at most `max` in all.
    std::vector<const Entry*> Complete(std::string_view typed, size_t max = 1000) const;
    // The URL of the manual's place for `word`: where it tells of the word (for a function,
    // its own entry), else the index at the heading of the nearest term. Empty without a
    // manual.
    std::string ManualUrl(std::string_view word) const;
    // The manual's index page; empty without a manual.
    std::string IndexUrl() const;
    // A file URL for `link` in the manual's folder.
    std::string UrlOf(const ManualLink& link) const;

  private:
    std::string mFolder;
    bool mHasManual = false;
    bool mHasWordList = false;
    std::vector<Entry> mEntries;  // in alphabetical order
    std::unordered_map<std::string, size_t> mByName;
    // The index's terms, lower case and sorted, for the nearest term.
    std::vector<IndexTerm> mTerms;
};
