// The readers of the installed Nyquist package and the lookups built on them, against the
// files the package installed (never copies of them), plus small hand-written files for bad
// input. No display.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "help/CallHint.h"
#include "help/ManualIndex.h"
#include "help/ManualPages.h"
#include "help/NyquistReference.h"
#include "help/ReferenceLoad.h"
#include "help/ScriptDefinitions.h"
#include "help/WordList.h"

namespace {

// Each test is skipped unless indx.html in this folder and the word list below can both be read,
// so every path built from these two names refers to files that were present at SetUp.
const std::string kManual = "/usr/share/doc/nyquist/doc";
const std::string kWords = "/usr/share/nyquist/jnyqide/NyquistWords.txt";

// Reads the whole file as raw bytes. If the file cannot be opened, no characters are inserted and
// the result is an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps the "\r\n" endings in the hand-written word list exactly as they are written
// in the tests.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The installed reference, read once for all the tests of this program.
const NyquistReference& Installed() {
    // A function-local static is built on the first call, and its initialisation is thread-safe.
    // Every later test in the program reuses this one parse instead of reading the package again.
    static const NyquistReference reference = NyquistReference::Read(kManual, kWords);
    return reference;
}

// Every [LISP] signature of the installed manual, by name (a few names have two).
std::map<std::string, std::set<std::string>> ManualSignatures() {
    // Several index links point to the same page, so the read set makes sure each page is parsed
    // only once. Per name, equal signature texts collapse into one entry, and a name with two
    // different texts keeps both.
    std::map<std::string, std::set<std::string>> all;
    std::set<std::string> read;
    for (const IndexTerm& term : ReadManualIndex(ReadFile(kManual + "/indx.html"))) {
        for (const ManualLink& link : term.links) {
            if (read.insert(link.page).second) {
                for (const ManualSignature& sig :
                     ReadLispSignatures(ReadFile(kManual + "/" + link.page))) {
                    all[sig.name].insert(sig.text);
                }
            }
        }
    }
    return all;
}

// A script with the caret at '^', kept and indexed as the editor keeps it.
struct Script {
    GapText text;
    // These maps must be declared before index, which binds references to them. Members are
    // constructed in declaration order, so moving them below index would bind it to maps not yet
    // constructed.
    ParenMap openToClose, closeToOpen;
    ParenIndex index{openToClose, closeToOpen};
    long caret = 0;
    ScriptDefinitions definitions;

    // The caret is the offset of '^' once it is removed. For example, "(osc ^" gives the text
    // "(osc " with the caret at 5. Without a '^', the caret sits at the end of the text.
    explicit Script(std::string source) {
        const size_t at = source.find('^');
        caret = long(at == std::string::npos ? source.size() : at);
        if (at != std::string::npos) {
            source.erase(at, 1);
        }
        // Each byte becomes one wide character, so the offsets match the source string for the
        // ASCII scripts used here.
        text.Assign(std::wstring(source.begin(), source.end()));
        // The paren index is refreshed before the definitions are searched, because
        // FindScriptDefinitions reads that index.
        index.Refresh(text);
        definitions.Assign(FindScriptDefinitions(text, index));
    }
    // By default the hint comes from the installed reference. Passing an empty or partial
    // reference shows what the script's own definitions still provide on their own.
    std::optional<CallHint> Hint(const NyquistReference* reference = &Installed()) const {
        return FindHint(text, index, caret, definitions, reference);
    }
};

class ReferenceTest : public ::testing::Test {
  protected:
    // A nonzero result from access means the file cannot be read, so either file missing skips the
    // test.
    void SetUp() override {
        if (access((kManual + "/indx.html").c_str(), R_OK) != 0 || access(kWords.c_str(), R_OK)) {
            GTEST_SKIP() << "the nyquist package is not installed";
        }
    }
};

TEST_F(ReferenceTest, ReadsTheInstalledIndexPagesAndWordList) {
    const std::vector<IndexTerm> terms = ReadManualIndex(ReadFile(kManual + "/indx.html"));
    EXPECT_GT(terms.size(), 1000u);
    std::set<std::string> pages;
    for (const IndexTerm& term : terms) {
        // Each term belongs to an index group whose anchor starts with "index-".
        EXPECT_EQ(0u, term.group.rfind("index-", 0)) << term.term;
        for (const ManualLink& link : term.links) {
            pages.insert(link.page);
        }
    }
    for (const std::string& page : pages) {
        EXPECT_EQ(0, access((kManual + "/" + page).c_str(), R_OK)) << page;
    }
    const auto signatures = ManualSignatures();
    EXPECT_GT(signatures.size(), 700u);
    for (const auto& [name, texts] : signatures) {
        for (const std::string& text : texts) {
            // Each manual signature starts with "(" followed by its own name and ends with ')'.
            EXPECT_EQ(0u, text.rfind("(" + name, 0)) << text;
            EXPECT_EQ(')', text.back()) << text;
        }
    }
    const std::vector<WordListEntry> words = ReadWordList(ReadFile(kWords));
    EXPECT_GT(words.size(), 700u);
    size_t calls = 0, linked = 0;
    for (const WordListEntry& word : words) {
        calls += !word.signature.empty();
        linked += !word.link.Empty();
        if (!word.signature.empty()) {
            EXPECT_EQ(0u, word.signature.rfind("(" + word.name, 0)) << word.signature;
        }
    }
    // The integer arithmetic sets a strict floor. With 800 words, 800 * 9 / 10 is 720, so at least
    // 721 entries need a signature and 721 need a link.
    EXPECT_GT(calls, words.size() * 9 / 10);
    EXPECT_GT(linked, words.size() * 9 / 10);
    EXPECT_TRUE(Installed().HasManual());
    EXPECT_TRUE(Installed().HasWordList());
}

TEST_F(ReferenceTest, HintsMarkTheArgumentAtTheCaret) {
    const Signature& lowpass8 = Installed().Find("lowpass8")->signature;
    ASSERT_GE(lowpass8.Params().size(), 2u);
    struct Case {
        const char* script;
        const char* call;    // whose signature shows; "" for no hint
        std::string marked;  // the marked parameter's name; "" for none
        bool fromScript;
    };
    const Case cases[] = {
        {"(osc 60 ^", "osc", "duration", false},
        {"(osc ^", "osc", "pitch", false},
        {"(lowpass8 s ^", "lowpass8", lowpass8.Params()[1].name, false},
        {"(s-save s 1000 \"out.wav\" :format ^", "s-save", ":format", false},
        {"(s-save s :pl^", "s-save", ":play", false},
        {"(defun mix-all (first &rest others) first)\n(mix-all a b c ^", "mix-all", "others", true},
        {"(osc (lowpass8 s ^))", "lowpass8", lowpass8.Params()[1].name, false},
        {"(osc (no-such-function 1 ^))", "osc", "pitch", false},
        {"(osc \"in a string ^\")", "", "", false},
        {"(osc 60) ; (osc ^", "", "", false},
        {"(defun osc (frequency &optional (gain 1)) frequency)\n(osc 440 ^", "osc", "gain", true},
        {"(no-such-function 1 ^", "", "", false},
        {"(OSC 60 ^", "osc", "duration", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Script script(c.script);
        const std::optional<CallHint> hint = script.Hint();
        // An empty call name means the case expects no hint at all.
        if (!*c.call) {
            // The message after << is built only when the expectation fails, that is, when hint
            // does hold a value.
            EXPECT_FALSE(hint) << hint->Spoken();
            continue;
        }
        ASSERT_TRUE(hint);
        EXPECT_EQ(c.call, hint->signature->Name());
        EXPECT_EQ(c.fromScript, hint->fromScript);
        const int param = hint->param;
        // A negative param means no parameter is marked, for example a caret inside the call's
        // name.
        EXPECT_EQ(c.marked, param < 0 ? "" : hint->signature->Params()[size_t(param)].name);
        if (!c.fromScript) {
            // Each hint taken from the manual must match exactly one of the texts the manual gives
            // for that name.
            EXPECT_EQ(1u, ManualSignatures().at(c.call).count(hint->signature->Text()));
        }
    }
    // What a screen reader hears names the argument.
    const auto osc = Script("(osc 60 ^").Hint();
    // The spoken form is the signature text, an em dash, "argument: " and the marked parameter's
    // name. begin() takes the smallest of osc's texts.
    EXPECT_EQ(*ManualSignatures().at("osc").begin() + " \u2014 argument: duration", osc->Spoken());
}

// The share of the manual's documented functions whose hint the manual yields, written as a
// user writes them: measured 770 of 770 with Debian's nyquist 3.16.
TEST_F(ReferenceTest, TheManualYieldsTheHintOfNearlyEveryDocumentedFunction) {
    const auto signatures = ManualSignatures();
    size_t yielded = 0;
    std::vector<std::string> missed;
    for (const auto& [name, texts] : signatures) {
        // Each name is written as a user would type it, an open call with the caret after one
        // space.
        const auto hint = Script("(" + name + " ^").Hint();
        if (hint && texts.count(hint->signature->Text()) == 1) {
            ++yielded;
        } else {
            missed.push_back(name);
        }
    }
    std::string list;
    for (const std::string& name : missed) {
        list += " " + name;
    }
    // This allows at most 1 miss in 100. With 770 names, 770 * 99 = 76230, so yielded must be at
    // least 763.
    EXPECT_GE(yielded * 100, signatures.size() * 99) << "missed:" << list;
    // The count and the missed names are printed whether or not the expectation holds.
    std::printf("hints for %zu of %zu documented functions;%s\n", yielded, signatures.size(),
                list.c_str());
}

// The place F1 opens: a page of the manual and an anchor that stands in the word's own entry,
// before its [LISP] line (in the SAL line above it) or in it.
void ExpectAnchorInEntryOf(const std::string& url, const std::string& name) {
    SCOPED_TRACE(url);
    const std::string prefix = "file://" + kManual + "/";
    ASSERT_EQ(0u, url.rfind(prefix, 0));
    const size_t hash = url.find('#');
    ASSERT_NE(std::string::npos, hash);
    // The page is the part of the URL between the folder prefix and the '#'.
    const std::string page =
        ReadFile(kManual + "/" + url.substr(prefix.size(), hash - prefix.size()));
    const size_t anchor = page.find("name=\"" + url.substr(hash + 1) + "\"");
    ASSERT_NE(std::string::npos, anchor);
    const size_t lisp = page.find("[LISP]", anchor);
    ASSERT_NE(std::string::npos, lisp);
    // From the line holding the anchor to the first [LISP] after it.
    const size_t line = page.rfind('\n', anchor) + 1;
    // The slice ends just after "[LISP]" (six characters). Its last signature is therefore the
    // first Lisp entry at or after the anchor.
    const std::vector<ManualSignature> entry =
        ReadLispSignatures(page.substr(line, lisp + 6 - line));
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(name, entry.back().name);
}

TEST_F(ReferenceTest, ManualUrlsLandOnTheWordsOwnEntry) {
    // "osc" holds its anchor in the SAL line above its Lisp line (and the index links the word
    // to other places too); "defun" and "set" in the Lisp line itself.
    for (const char* name : {"osc", "lowpass8", "defun", "set", "snd-fetch-array"}) {
        ExpectAnchorInEntryOf(Installed().ManualUrl(name), name);
    }
    // A name typed in capitals leads to the same entry.
    ExpectAnchorInEntryOf(Installed().ManualUrl("OSC"), "osc");
    // A word the manual does not know: the index at the heading of the nearest term.
    struct Case {
        const char* word;
        const char* group;
    };
    // Each unknown word should open the index at the group heading that is expected for it.
    for (const Case& c : {Case{"lowpas", "index-L"}, Case{"zzzzz", "index-Z"},
                          Case{"*no-such-variable*", "index-!-~"}}) {
        EXPECT_EQ("file://" + kManual + "/indx.html#" + c.group, Installed().ManualUrl(c.word))
            << c.word;
    }
    EXPECT_EQ("file://" + kManual + "/indx.html", Installed().IndexUrl());
}

TEST_F(ReferenceTest, CompletionOffersPrefixesThenNamesHoldingIt) {
    const auto names = [](const std::vector<const NyquistReference::Entry*>& entries) {
        std::vector<std::string> out;
        for (const auto* e : entries) {
            out.push_back(e->name);
        }
        return out;
    };
    const std::vector<std::string> pass8 = names(Installed().Complete("pass8"));
    EXPECT_NE(pass8.end(), std::find(pass8.begin(), pass8.end(), "lowpass8"));
    for (const std::string& name : pass8) {
        EXPECT_NE(std::string::npos, name.find("pass8"));
    }
    const std::vector<std::string> osc = names(Installed().Complete("OSC"));
    ASSERT_GT(osc.size(), 3u);
    size_t prefixes = 0;
    // This counts the leading run of names that start with "osc". The names after that run only
    // contain it somewhere.
    while (prefixes < osc.size() && osc[prefixes].rfind("osc", 0) == 0) {
        ++prefixes;
    }
    EXPECT_GT(prefixes, 1u);
    EXPECT_LT(prefixes, osc.size());  // then those holding it: hzosc, fmosc...
    EXPECT_TRUE(std::is_sorted(osc.begin(), osc.begin() + long(prefixes)));
    EXPECT_TRUE(std::is_sorted(osc.begin() + long(prefixes), osc.end()));
    for (size_t i = prefixes; i < osc.size(); ++i) {
        EXPECT_NE(std::string::npos, osc[i].find("osc"));
    }
    // An empty text matches every entry, and no more than the reference holds.
    EXPECT_EQ(Installed().Size(), Installed().Complete("").size());
    EXPECT_TRUE(Installed().Complete("no-such-name-anywhere").empty());
}

TEST_F(ReferenceTest, WithoutItsFilesTheReferenceIsEmptyAndSaysSo) {
    // With neither file, every URL is an empty string rather than a link to a folder that does not
    // exist.
    const NyquistReference none = NyquistReference::Read("/nonexistent/doc", "/nonexistent/words");
    EXPECT_FALSE(none.HasManual());
    EXPECT_FALSE(none.HasWordList());
    EXPECT_EQ(0u, none.Size());
    EXPECT_EQ("", none.ManualUrl("osc"));
    EXPECT_EQ("", none.IndexUrl());
    // The script's own functions still have their hints.
    const Script script("(defun twice (x) (* 2 x))\n(twice ^");
    ASSERT_TRUE(script.Hint(&none));
    EXPECT_EQ("(twice x)", script.Hint(&none)->signature->Text());
    EXPECT_FALSE(Script("(osc 60 ^").Hint(&none));

    // The word list alone gives signatures; F1 has no manual to open.
    const NyquistReference words = NyquistReference::Read("/nonexistent/doc", kWords);
    EXPECT_FALSE(words.HasManual());
    ASSERT_TRUE(Script("(osc 60 ^").Hint(&words));
    EXPECT_EQ("duration", Script("(osc 60 ^").Hint(&words)->signature->Params()[1].name);
    EXPECT_EQ("", words.ManualUrl("osc"));
    // The manual alone gives everything but the word list's variables.
    const NyquistReference manual = NyquistReference::Read(kManual, "");
    EXPECT_TRUE(manual.HasManual());
    EXPECT_FALSE(manual.HasWordList());
    EXPECT_TRUE(Script("(osc 60 ^").Hint(&manual));
}

// SetUp is overridden without calling ReferenceTest::SetUp. These tests therefore run even without
// the installed package, using only their own files.
class BadFilesTest : public ReferenceTest {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in this array in place. The resulting name is kept so that
        // TearDown can remove the folder.
        char folder[] = "/tmp/kettova-reference-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        mFolder = folder;
    }
    // The folder is removed, with everything in it, after each test.
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }
    std::string mFolder;
};

TEST_F(BadFilesTest, HostileLinksAndBrokenLinesAreLeftOut) {
    // The space and '#' in the folder name test the URL's path encoding, which shows up as %20 and
    // %23 below.
    const std::string manual = mFolder + "/a b#c";
    ASSERT_EQ(0, mkdir(manual.c_str(), 0700));
    // The links for Far, Fetch, Fire and Flood each leave the folder, name an absolute path, use a
    // scheme or put a quote into the anchor. Foo has two links and the second lies in its entry.
    // The Fum line never closes its link.
    WriteFile(manual + "/indx.html",
              "<a name=\"index-F\"><h2>F</h2></a>\n"
              "<a href=\"../secret.html#x\">Far</a><br>\n"
              "<a href=\"/etc/passwd\">Fetch</a><br>\n"
              "<a href=\"javascript:alert(1)\">Fire</a><br>\n"
              "<a href=\"p.html#a&quot;onload=x\">Flood</a><br>\n"
              "Foo <a href = \"p.html#entry1\">1</a> <a href = \"p.html#entry2\">2</a> <br>\n"
              "<a href=\"p.html\">Fum\n");
    // The foo anchor stands in its SAL line, and "[LISP]" also appears in the prose that follows.
    // The line for broken never closes its call, and Find returns null for it at the check below.
    WriteFile(manual + "/p.html",
              "<dt><code>foo(<a name=\"entry2\"></a>x)</code> [SAL]<br>\n"
              "<code>(foo <i>x</i> [<i>y</i>])</code> [LISP]</dt><dd>Said as [LISP] in prose.\n"
              "<dt><code>(broken <i>a</i> [LISP]\n"
              "<dt><code>(fum<a name=\"entry3\"></a> &amp;rest <i>r</i>)</code> [LISP]</dt>\n");
    const std::string words = mFolder + "/words.txt";
    // The lines mix CRLF and LF endings and include a blank line, a relative link, a name with no
    // signature and a second "fee" line, which loses to the first. There is also a line of
    // non-text bytes. The foo line here is expected to lose to the manual's signature.
    WriteFile(words,
              "fee a b)\r\npart1.html#index1\r\n\r\nfoo never-used)\n../x.html#y\n"
              "variable-only\nfee other)\n\x01\x02\xff)\n");
    const NyquistReference ref = NyquistReference::Read(manual, words);
    ASSERT_TRUE(ref.HasManual());
    EXPECT_EQ("(foo x [y])", ref.Find("foo")->signature.Text());
    EXPECT_EQ("(fum &rest r)", ref.Find("fum")->signature.Text());
    EXPECT_EQ(nullptr, ref.Find("broken"));
    EXPECT_EQ("(fee a b)", ref.Find("fee")->signature.Text());
    EXPECT_TRUE(ref.Find("variable-only")->signature.Empty());
    // Only the plain page of the folder, as a URL with its path encoded; the index link that
    // lands on foo's own entry wins over the first.
    EXPECT_EQ("file://" + mFolder + "/a%20b%23c/p.html#entry2", ref.ManualUrl("foo"));
    EXPECT_EQ("file://" + mFolder + "/a%20b%23c/p.html#entry3", ref.ManualUrl("fum"));
    for (const char* hostile : {"far", "fetch", "fire", "flood"}) {
        EXPECT_EQ("file://" + mFolder + "/a%20b%23c/indx.html#index-F", ref.ManualUrl(hostile))
            << hostile;
    }
}

TEST_F(BadFilesTest, APipeAFolderOrAHugeFileIsNotRead) {
    const std::string pipe = mFolder + "/words";
    // Opening a FIFO for reading blocks until a writer appears, so the time bound below checks
    // that the reader does not wait on it.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    // Making indx.html a directory means the manual has no readable index.
    ASSERT_EQ(0, mkdir((mFolder + "/indx.html").c_str(), 0700));
    const auto start = std::chrono::steady_clock::now();
    const NyquistReference ref = NyquistReference::Read(mFolder, pipe);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(ref.HasManual());
    EXPECT_FALSE(ref.HasWordList());

    const std::string huge = mFolder + "/huge.txt";
    // WriteFile returns void, so the comma operator writes the file first and then passes the
    // path. truncate then extends the file to one byte over the limit.
    ASSERT_EQ(0, truncate((WriteFile(huge, "osc a)\n"), huge.c_str()),
                          off_t(NyquistReference::kMaxFileBytes + 1)));
    EXPECT_FALSE(NyquistReference::Read("", huge).HasWordList());
}

TEST(ScriptDefinitions, FindsDefunsAndDefmacrosInCode) {
    // The script covers a name in capitals, a string, a line comment, a block comment, a defun
    // nested in let with a comment inside its parameters, a redefinition and an unfinished defun
    // at the end.
    const Script script(
        "(defun first-fn (a b) a)\n"
        "(DEFMACRO my-when (test &body body) `(if ,test (progn ,@body)))\n"
        "\"(defun in-a-string (x) x)\"\n"
        "; (defun in-a-comment (x) x)\n"
        "#| (defun in-a-block (x) x) |#\n"
        "(let ((k 2)) (defun inner (y ; the value\n   z) (* k y z)))\n"
        "(defun first-fn (changed) changed)\n"
        "(defun being-typed (a b");
    std::vector<std::string> found;
    for (const ScriptDefinition& def : script.definitions.All()) {
        found.push_back(def.GetSignature().Text());
    }
    // All is in source order and keeps both first-fn definitions. The unfinished last defun is not
    // listed.
    EXPECT_EQ((std::vector<std::string>{"(first-fn a b)", "(my-when test &body body)",
                                        "(inner y z)", "(first-fn changed)"}),
              found);
    // The last definition of a name wins, as when the script runs.
    EXPECT_EQ("(first-fn changed)", script.definitions.Find("FIRST-FN")->GetSignature().Text());
    const ScriptDefinition* inner = script.definitions.Find("inner");
    ASSERT_NE(nullptr, inner);
    // nameAt is the text offset of the name, and open is the offset of the '(' that starts the
    // definition.
    EXPECT_EQ("inner", script.text.Substr(size_t(inner->nameAt), 5));
    EXPECT_EQ('(', script.text.At(size_t(inner->open)));
}

TEST_F(ReferenceTest, OneLoadPerFilesReadOnceInAThreadOfItsOwn) {
    // A weak_ptr shows whether any strong reference to the load is left after the block ends.
    std::weak_ptr<ReferenceLoad> gone;
    {
        const std::shared_ptr<ReferenceLoad> load = ReferenceLoad::For(kManual, kWords);
        gone = load;
        // The same pair of files yields the same shared load, while any other pair yields a
        // different one.
        EXPECT_EQ(load, ReferenceLoad::For(kManual, kWords));
        EXPECT_NE(load, ReferenceLoad::For(kManual, "/nonexistent"));
        EXPECT_FALSE(load->Started());
        // IfReady gives null until the reading has finished. It never blocks.
        EXPECT_EQ(nullptr, load->IfReady());
        load->Start();
        // A window let go while the reading goes on waits for it.
        const std::shared_ptr<ReferenceLoad> other = ReferenceLoad::For(kManual, kWords);
        EXPECT_TRUE(other->Started());
        // Wait blocks until the thread has read the files. After that, IfReady returns the same
        // object.
        const NyquistReference& ref = load->Wait();
        EXPECT_EQ(&ref, load->IfReady());
        EXPECT_EQ(Installed().Size(), ref.Size());
    }
    // Let go by every window, it is read again by the next.
    EXPECT_TRUE(gone.expired());
    // A fresh load for the same files has not started, so it will read them again.
    EXPECT_FALSE(ReferenceLoad::For(kManual, kWords)->Started());
    // Released while reading: the thread is waited for.
    ReferenceLoad::For(kManual, kWords)->Start();
}

}  // namespace
