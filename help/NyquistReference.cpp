/*
 * Builds the help reference from installed files in two stages. ReadFiles does all the disk
 * reading: the index page, each page the index links to (in natural order, up to a cap) and the
 * word list, each limited in size. FromFiles then works only on that data. It merges manual
 * signatures and word-list entries by lower-case name, preferring the manual's signature, sorts
 * the index terms and picks one link per entry. Find, Complete and ManualUrl then use the name map
 * and the sorted terms, and URLs are built from the absolute folder with the page name
 * percent-encoded.
 */
#include "help/NyquistReference.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <set>

#include "help/ManualPages.h"
#include "help/WordList.h"

namespace {

constexpr const char kIndexPage[] = "indx.html";
// More pages than any manual has: a hostile index cannot make the reading endless.
constexpr size_t kMaxPages = 400;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The whole of a regular file of at most `maxBytes`. A folder, a device or a pipe named by a
// setting is not read (a pipe would block the reading for good).
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* out) {
    // O_NONBLOCK lets open return at once on a FIFO instead of waiting for a writer; fstat then
    // rejects anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    // The size check rejects a large file before any reading. The loop checks again because a file
    // can grow while it is read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= maxBytes;
    out->clear();
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. End of file ends the loop with success, and
        // any other error ends it with failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (out->size() + size_t(n) > maxBytes) {
            ok = false;
            break;
        }
        out->append(buffer, size_t(n));
    }
    ::close(fd);
    return ok;
}

std::string Absolute(const std::string& folder) {
    // A relative folder gets the working directory in front of it: "doc" run from "/opt" becomes
    // "/opt/doc". If getcwd fails, the folder stays relative.
    if (folder.empty() || folder[0] == '/') {
        return folder;
    }
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + folder : folder;
}

// "part8.html" before "part10.html".
bool NaturalLess(const std::string& a, const std::string& b) {
    // Runs of digits are compared as numbers: the shorter run is smaller, so "part8" sorts before
    // "part10", and runs of equal length compare character by character.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) {
                ++ie;
            }
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) {
                ++je;
            }
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) {
                return a[i] < b[j];
            }
            ++i;
            ++j;
        }
    }
    // Once one string runs out, the one with less left sorts first, so "part" comes before
    // "part1"; two strings that end together compare unequal neither way.
    return a.size() - i < b.size() - j;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    return n;
}

}  // namespace

NyquistReference::Files NyquistReference::ReadFiles(const std::string& manualFolder,
                                                    const std::string& wordListFile) {
    Files files;
    files.manualFolder = Absolute(manualFolder);
    // Trailing slashes are dropped but a lone "/" is kept, so "/x/doc//" becomes "/x/doc" and
    // pages join with one '/'.
    while (files.manualFolder.size() > 1 && files.manualFolder.back() == '/') {
        files.manualFolder.pop_back();
    }
    if (!files.manualFolder.empty()) {
        files.hasIndex =
            ReadRegularFile(files.manualFolder + "/" + kIndexPage, kMaxFileBytes, &files.index);
    }
    if (files.hasIndex) {
        files.terms = ReadManualIndex(files.index);
        std::set<std::string> pages;
        for (const IndexTerm& term : files.terms) {
            for (const ManualLink& link : term.links) {
                // The set removes pages linked by several terms. The index page is already in
                // `files.index` and is not read again.
                if (link.page != kIndexPage) {
                    pages.insert(link.page);
                }
            }
        }
        std::vector<std::string> ordered(pages.begin(), pages.end());
        std::sort(ordered.begin(), ordered.end(), NaturalLess);
        // The cap is applied after sorting, so the pages kept are the first ones in natural order.
        if (ordered.size() > kMaxPages) {
            ordered.resize(kMaxPages);
        }
        for (const std::string& page : ordered) {
            std::string html;
            // A page that cannot be read is left out; the others are still used.
            if (ReadRegularFile(files.manualFolder + "/" + page, kMaxFileBytes, &html)) {
                files.pages.emplace_back(page, std::move(html));
            }
        }
    }
    if (!wordListFile.empty()) {
        files.hasWordList = ReadRegularFile(wordListFile, kMaxFileBytes, &files.wordList);
    }
    return files;
}

NyquistReference NyquistReference::Read(const std::string& manualFolder,
                                        const std::string& wordListFile) {
    return FromFiles(ReadFiles(manualFolder, wordListFile));
}

NyquistReference NyquistReference::FromFiles(const Files& files) {
    NyquistReference ref;
    ref.mFolder = files.manualFolder;
    ref.mHasManual = files.hasIndex;
    ref.mHasWordList = files.hasWordList;

    std::map<std::string, Entry> entries;
    // Where the manual's entries of each name are, to prefer the index link landing there.
    std::map<std::string, std::vector<ManualLink>> entryPlaces;
    if (files.hasIndex) {
        // When the Files hold no terms, the index text is parsed again here.
        ref.mTerms = files.terms.empty() ? ReadManualIndex(files.index) : files.terms;
        for (const auto& [page, html] : files.pages) {
            for (ManualSignature& sig : ReadLispSignatures(html)) {
                // The first signature met for a name, by page order and then by order within the
                // page, is kept; later ones only add their anchors as places.
                auto [it, fresh] = entries.try_emplace(sig.name);
                if (fresh) {
                    it->second.name = sig.name;
                    it->second.signature = Signature::Parse(sig.text);
                }
                for (const std::string& anchor : sig.anchors) {
                    entryPlaces[sig.name].push_back({page, anchor});
                }
            }
        }
    }
    if (files.hasWordList) {
        for (WordListEntry& word : ReadWordList(files.wordList)) {
            auto [it, fresh] = entries.try_emplace(word.name);
            Entry& entry = it->second;
            if (fresh) {
                entry.name = word.name;
            }
            // The word list only fills in what the manual left empty, and a name the manual lacks
            // becomes a new entry.
            if (entry.signature.Empty() && !word.signature.empty()) {
                entry.signature = Signature::Parse(word.signature);
            }
            // Word-list links are taken only when the index was read, so a reference without the
            // manual has no links.
            if (entry.link.Empty() && files.hasIndex) {
                entry.link = word.link;
            }
        }
    }
    // The terms are lower-cased so they can be searched with lower-case names; the stable sort
    // keeps index order among terms that become equal, such as "Osc" and "osc".
    for (IndexTerm& term : ref.mTerms) {
        term.term = Lower(term.term);
    }
    std::stable_sort(ref.mTerms.begin(), ref.mTerms.end(),
                     [](const IndexTerm& a, const IndexTerm& b) { return a.term < b.term; });

    // The place F1 opens: the index link that lands on the entry whose Lisp name is the word,
    // else the entry itself, else where the index or the word list points.
    ref.mEntries.reserve(entries.size());
    ref.mByName.reserve(entries.size());
    // The map is iterated in name order, so mEntries is alphabetical and mByName holds positions
    // in it.
    for (auto& [name, entry] : entries) {
        const auto places = entryPlaces.find(name);
        const std::vector<ManualLink> none;
        const std::vector<ManualLink>& own = places == entryPlaces.end() ? none : places->second;
        const auto term =
            std::lower_bound(ref.mTerms.begin(), ref.mTerms.end(), name,
                             [](const IndexTerm& t, const std::string& n) { return t.term < n; });
        // For "osc", the first index link to "osc" that is also one of the entry's own anchored
        // places wins. Failing that, the first own place is used, then the first index link;
        // otherwise any word-list link stays.
        const bool indexed = term != ref.mTerms.end() && term->term == name;
        ManualLink chosen;
        if (indexed) {
            for (const ManualLink& link : term->links) {
                if (std::find(own.begin(), own.end(), link) != own.end()) {
                    chosen = link;
                    break;
                }
            }
        }
        if (chosen.Empty() && !own.empty()) {
            chosen = own.front();
        }
        if (chosen.Empty() && indexed) {
            chosen = term->links.front();
        }
        if (!chosen.Empty()) {
            entry.link = chosen;
        }
        ref.mByName.emplace(name, ref.mEntries.size());
        ref.mEntries.push_back(std::move(entry));
    }
    return ref;
}

const NyquistReference::Entry* NyquistReference::Find(std::string_view name) const {
    // The name is lower-cased first, so "OSC" finds "osc".
    const auto it = mByName.find(Lower(name));
    return it == mByName.end() ? nullptr : &mEntries[it->second];
}

std::vector<const NyquistReference::Entry*> NyquistReference::Complete(std::string_view typed,
                                                                       size_t max) const {
    const std::string key = Lower(typed);
    std::vector<const Entry*> found;
    for (const Entry& e : mEntries) {
        // Prefix matches come first, in alphabetical order, followed (for a non-empty key) by
        // names that hold the key elsewhere, up to `max` in all. An empty key lists every entry up
        // to `max`.
        if (found.size() < max && e.name.compare(0, key.size(), key) == 0) {
            found.push_back(&e);
        }
    }
    if (!key.empty()) {
        for (const Entry& e : mEntries) {
            if (found.size() < max && e.name.compare(0, key.size(), key) != 0 &&
                e.name.find(key) != std::string::npos) {
                found.push_back(&e);
            }
        }
    }
    return found;
}

std::string NyquistReference::UrlOf(const ManualLink& link) const {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Every byte outside letters, digits and "/-._~" becomes %XX, so a space in the folder path
    // becomes %20.
    for (const char ch : mFolder + "/" + link.page) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (!link.anchor.empty()) {
        url += "#" + link.anchor;
    }
    return url;
}

std::string NyquistReference::IndexUrl() const {
    // Without a manual the result is an empty string.
    return mHasManual ? UrlOf({kIndexPage, ""}) : std::string();
}

std::string NyquistReference::ManualUrl(std::string_view word) const {
    if (!mHasManual) {
        return {};
    }
    const std::string key = Lower(word);
    if (const Entry* entry = Find(key); entry && !entry->link.Empty()) {
        return UrlOf(entry->link);
    }
    if (mTerms.empty()) {
        return IndexUrl();
    }
    // The term sharing the longest start with the word sorts next to where the word would.
    const auto after =
        std::lower_bound(mTerms.begin(), mTerms.end(), key,
                         [](const IndexTerm& t, const std::string& k) { return t.term < k; });
    // An exact index term opens its first link.
    if (after != mTerms.end() && after->term == key) {
        return UrlOf(after->links.front());
    }
    // No exact term: the neighbour sharing the longer start with the key is chosen, ties going to
    // the term after it. For "oscx" between "osc" and "other", the prefixes are 3 and 1, so "osc"
    // is chosen. Past the end, the last term is used. Either way the page opens at that term's
    // heading anchor, not at the term itself.
    auto nearest = after == mTerms.end() ? after - 1 : after;
    if (after != mTerms.begin() && (after == mTerms.end() || CommonPrefix((after - 1)->term, key) >
                                                                 CommonPrefix(after->term, key))) {
        nearest = after - 1;
    }
    return UrlOf({kIndexPage, nearest->group});
}
