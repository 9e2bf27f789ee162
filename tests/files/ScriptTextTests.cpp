// The pure parts of script files and find: line ends, the search, the build date, and a save
// that never destroys the file on disk.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AboutInfo.h"
#include "files/FindText.h"
#include "files/ScriptText.h"
#include "tests/files/FilesFixture.h"
#include "tests/support/WxTest.h"

namespace {

TEST(LineEnds, EveryBreakBecomesOneLineFeed) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"(a)\r\n(b)\r\n", "(a)\n(b)\n"},
        {"(a)\r(b)\r", "(a)\n(b)\n"},
        {"a\r\r\nb\nc\r", "a\n\nb\nc\n"},  // CR before a CR LF pair: two breaks
        {"\n\r\n\r", "\n\n\n"},
        {"no breaks", "no breaks"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wxString(c.out), NormaliseLineEnds(c.in)) << c.in;
    }
}

// A read with a limit stops at it: what is read can never grow without bound, whatever the
// file turns out to be.
TEST(ReadAllBytes, ReadsToTheEndAndNoFurtherThanItsLimit) {
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    ASSERT_EQ(10, write(ends[1], "0123456789", 10));
    close(ends[1]);
    std::string bytes;
    EXPECT_FALSE(ReadAllBytes(ends[0], &bytes, 0, 9));
    EXPECT_EQ(EFBIG, errno);
    EXPECT_LE(bytes.size(), 9u);
    close(ends[0]);

    ASSERT_EQ(0, pipe(ends));
    ASSERT_EQ(10, write(ends[1], "0123456789", 10));
    close(ends[1]);
    EXPECT_TRUE(ReadAllBytes(ends[0], &bytes, 0, 10));
    EXPECT_EQ("0123456789", bytes);
    close(ends[0]);
}

TEST(FindText, FirstSearchAcceptsTheCaretFindNextStepsOverItAndNothingWraps) {
    struct Case {
        const char* text;
        const char* what;
        long start;
        bool down;
        bool matchCase;
        bool findNext;
        long expected;
    };
    const Case cases[] = {
        // "abc abc" downwards from 0: select 0, again 4, again nothing.
        {"abc abc", "abc", 0, true, false, false, 0},
        {"abc abc", "abc", 0, true, false, true, 4},
        {"abc abc", "abc", 4, true, false, true, -1},
        // Upwards from 7: 4, again 0, again 0 (the match at 0 is not skipped).
        {"abc abc", "abc", 7, false, false, false, 4},
        {"abc abc", "abc", 4, false, false, true, 0},
        {"abc abc", "abc", 0, false, false, true, 0},
        // A changed string is a first search again: the match at the caret counts.
        {"abc abc", "abc", 4, true, false, false, 4},
        {"abc abc", "abc", 4, false, false, false, 4},
        // Case: ignored unless asked for, positions those of the text.
        {"x abc", "ABC", 0, true, false, false, 2},
        {"x abc", "ABC", 0, true, true, false, -1},
        {"x ABC abc", "abc", 0, true, true, false, 6},
        {"ein \xC3\xA4rger", "\xC3\x84RGER", 0, true, false, false, 4},
        // No wrap-around at either end.
        {"abc", "b", 2, true, false, false, -1},
        {"abc", "b", 0, false, false, false, -1},
        {"abc abc", "abc", 5, true, false, true, -1},
        // A caret past the end (a stale position) is taken as the end.
        {"abc", "c", 99, false, false, false, 2},
    };
    for (const Case& c : cases) {
        FindRequest request;
        request.what = wxString::FromUTF8(c.what);
        request.start = c.start;
        request.down = c.down;
        request.matchCase = c.matchCase;
        request.findNext = c.findNext;
        EXPECT_EQ(c.expected, FindInText(wxString::FromUTF8(c.text), request))
            << c.text << " / " << c.what << " from " << c.start << (c.down ? " down" : " up")
            << (c.matchCase ? " case" : "") << (c.findNext ? " next" : " first");
    }
}

// A whole word is a whole Lisp name: '-' and '*' belong to it, parens, quotes and blanks do not.
TEST(FindText, WholeWordsAreWholeLispNames) {
    struct Case {
        const char* text;
        const char* what;
        long start;
        bool down;
        long expected;
        std::vector<long> all;
    };
    const Case cases[] = {
        {"(setq len length)", "len", 0, true, 6, {6}},
        {"(setq len length)", "len", 7, true, -1, {6}},
        {"(setq len length)", "len", 16, false, 6, {6}},
        {"(snd-copy *track*) track", "*track*", 0, true, 10, {10}},
        {"(snd-copy *track*) track", "track", 0, true, 19, {19}},
        {"x-y x 'x `(x) \"x\" ;x", "x", 0, true, 4, {4, 7, 11, 15, 19}},
        {"a-b a-bc", "a-b", 8, false, 0, {0}},
        // Where the string itself ends in a paren, only its other end must stand alone.
        {"(osc 60) (oscil", "(osc", 0, true, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what);
        FindRequest request;
        request.what = c.what;
        request.start = c.start;
        request.down = c.down;
        request.wholeWord = true;
        EXPECT_EQ(c.expected, FindInText(c.text, request));
        EXPECT_EQ(c.all, FindAllInText(c.text, request));
        for (long at : c.all) {
            EXPECT_TRUE(IsMatchAt(c.text, at, long(strlen(c.what)), request)) << at;
        }
    }
    // Without whole words every place counts, none overlapping.
    FindRequest request;
    request.what = "aa";
    EXPECT_EQ((std::vector<long>{0, 2}), FindAllInText("aaaaa", request));
    EXPECT_FALSE(IsMatchAt("aaaaa", 1, 1, request));
}

TEST(BuildDate, TheCompilerDateReadsAsMonthDayYear) {
    EXPECT_EQ("Mar 19 2017", BuildDateText("Mar 19 2017"));
    EXPECT_EQ("Mar 9 2017", BuildDateText("Mar  9 2017"));
    const std::string built(BuildDateText(__DATE__).utf8_str());
    EXPECT_TRUE(std::regex_match(built, std::regex("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}"))) << built;
}

class SaveTest : public WxTest {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        mFolder = TempDir() + "/work";
        wxFileName::Mkdir(mFolder);
    }
    wxString Path(const wxString& name) const { return mFolder + "/" + name; }
    wxString mFolder;
};

TEST_F(SaveTest, WritesUtf8WithLineFeedsAndANewFileGetsTheUsualPermissions) {
    const wxString text = wxString::FromUTF8("(print \"caf\xC3\xA9 \xF0\x9F\x8E\xB5\")\n; end\n");
    wxString reason;
    ASSERT_TRUE(WriteScriptFile(Path("new.ny"), text, &reason)) << reason;
    EXPECT_EQ("(print \"caf\xC3\xA9 \xF0\x9F\x8E\xB5\")\n; end\n", ReadBytes(Path("new.ny")));
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(0666 & ~mask, ModeOf(Path("new.ny")));
    EXPECT_EQ(std::vector<wxString>{"new.ny"}, FilesIn(mFolder));
}

TEST_F(SaveTest, NamesOutsideAsciiWorkBothWays) {
    const wxString name = wxString::FromUTF8("caf\xC3\xA9 \xD0\xB6.ny");
    ASSERT_TRUE(WriteScriptFile(Path(name), "(ok)"));
    // The name on disk is UTF-8, as the file dialogs and every other program see it.
    const std::string raw = std::string(mFolder.utf8_str()) + "/caf\xC3\xA9 \xD0\xB6.ny";
    struct stat info;
    EXPECT_EQ(0, stat(raw.c_str(), &info));
    wxString text;
    ASSERT_TRUE(ReadScriptFile(Path(name), &text));
    EXPECT_EQ("(ok)", text);
}

TEST_F(SaveTest, KeepsPermissionsAndSymbolicLinks) {
    WriteBytes(Path("tool.ny"), "old");
    chmod(Path("tool.ny").fn_str(), 0751);
    ASSERT_TRUE(WriteScriptFile(Path("tool.ny"), "new"));
    EXPECT_EQ("new", ReadBytes(Path("tool.ny")));
    EXPECT_EQ(0751u, ModeOf(Path("tool.ny")));

    // A link (relative, from another folder) stays a link; the file it names is replaced.
    wxFileName::Mkdir(Path("links"));
    WriteBytes(Path("real.ny"), "old");
    chmod(Path("real.ny").fn_str(), 0640);
    ASSERT_EQ(0, symlink("../real.ny", Path("links/script.ny").fn_str()));
    ASSERT_TRUE(WriteScriptFile(Path("links/script.ny"), "through the link"));
    struct stat link;
    ASSERT_EQ(0, lstat(Path("links/script.ny").fn_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ("through the link", ReadBytes(Path("real.ny")));
    EXPECT_EQ(0640u, ModeOf(Path("real.ny")));

    // A link to a file not yet there creates that file.
    ASSERT_EQ(0, symlink("later.ny", Path("dangling.ny").fn_str()));
    ASSERT_TRUE(WriteScriptFile(Path("dangling.ny"), "made"));
    ASSERT_EQ(0, lstat(Path("dangling.ny").fn_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ("made", ReadBytes(Path("later.ny")));
    EXPECT_EQ((std::vector<wxString>{"dangling.ny", "later.ny", "links", "real.ny", "tool.ny"}),
              FilesIn(mFolder));
}

TEST_F(SaveTest, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    const std::string old = "(the old script, whole)\n";
    WriteBytes(Path("script.ny"), old);
    const wxString big(wxUniChar('x'), 64 * 1024);
    wxString reason;
    {
        FileSizeLimit diskFull(4096);
        EXPECT_FALSE(WriteScriptFile(Path("script.ny"), big, &reason));
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(old, ReadBytes(Path("script.ny")));
    EXPECT_EQ(std::vector<wxString>{"script.ny"}, FilesIn(mFolder)) << "a temporary was left";
}

TEST_F(SaveTest, RefusesWhatTheUserMayNotWriteAndAFolderThatIsNotThere) {
    // Everybody may reach and write the folder; the files are the user's own affair.
    const wxString shared = Path("shared");
    wxFileName::Mkdir(shared);
    chmod(shared.fn_str(), 0777);
    WriteBytes(shared + "/readonly.ny", "keep me");
    chmod((shared + "/readonly.ny").fn_str(), 0444);
    WriteBytes(shared + "/mine.ny", "old");
    chmod((shared + "/mine.ny").fn_str(), 0666);
    // A writable file in a folder that is not: renaming is impossible, so it is written in
    // place.
    const wxString locked = Path("locked");
    wxFileName::Mkdir(locked);
    WriteBytes(locked + "/open.ny", "old");
    chmod((locked + "/open.ny").fn_str(), 0666);
    chmod(locked.fn_str(), 0555);

    struct Case {
        wxString path;
        bool saved;
    };
    const Case cases[] = {
        {shared + "/readonly.ny", false},
        {locked + "/open.ny", true},
        {Path("missing/new.ny"), false},
        {shared + "/mine.ny", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = ReadBytes(c.path);
        bool saved;
        wxString reason;
        {
            Unprivileged user;
            saved = WriteScriptFile(c.path, "new text", &reason);
        }
        EXPECT_EQ(c.saved, saved) << reason;
        EXPECT_EQ(c.saved ? "new text" : before, ReadBytes(c.path));
        EXPECT_EQ(c.saved, reason.empty()) << reason;
    }
    EXPECT_EQ((std::vector<wxString>{"mine.ny", "readonly.ny"}), FilesIn(shared));
    // Another user's file, writable by all, was written in place: it is still theirs.
    struct stat mine;
    ASSERT_EQ(0, stat((shared + "/mine.ny").fn_str(), &mine));
    EXPECT_EQ(0u, mine.st_uid);
    EXPECT_EQ(std::vector<wxString>{"open.ny"}, FilesIn(locked));
    EXPECT_EQ(0444u, ModeOf(shared + "/readonly.ny"));
    chmod(locked.fn_str(), 0755);
}

}  // namespace

// What a file held when it was read or written, against what another program made of it since.
TEST_F(SaveTest, AStampTellsAnotherProgramsChangeFromATouch) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> change;
        DiskChange expected;
        bool settled;  // the stamp taken long after the file's last change
    };
    const auto rewrite = [](const std::string& bytes) {
        return [bytes](const std::string& file) { WriteBytes(wxString::FromUTF8(file), bytes); };
    };
    const auto setTime = [](const std::string& file, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, DiskChange::Same, false},
        {"nothing, the times alone settle it", [](const std::string&) {}, DiskChange::Same, true},
        {"touched", [&](const std::string& f) { setTime(f, 2000000000); }, DiskChange::Same, true},
        {"the same bytes again", rewrite("(old)\n"), DiskChange::Same, true},
        {"replaced by rename with the same bytes",
         [](const std::string& f) {
             WriteBytes(wxString::FromUTF8(f + ".tmp"), "(old)\n");
             ASSERT_EQ(0, rename((f + ".tmp").c_str(), f.c_str()));
         },
         DiskChange::Same, true},
        {"other bytes", rewrite("(new)\n"), DiskChange::Changed, false},
        {"other bytes, same size, the old times given back",
         [&](const std::string& f) {
             WriteBytes(wxString::FromUTF8(f), "(new)\n");
             setTime(f, 1000000000);
         },
         DiskChange::Changed, true},
        {"longer", rewrite("(old)\n(more)\n"), DiskChange::Changed, true},
        {"emptied", rewrite(""), DiskChange::Changed, true},
        {"replaced by rename with other bytes",
         [](const std::string& f) {
             WriteBytes(wxString::FromUTF8(f + ".tmp"), "(oth)\n");
             ASSERT_EQ(0, rename((f + ".tmp").c_str(), f.c_str()));
         },
         DiskChange::Changed, true},
        {"gone", [](const std::string& f) { ASSERT_EQ(0, unlink(f.c_str())); },
         DiskChange::Vanished, true},
        {"now a folder",
         [](const std::string& f) {
             ASSERT_EQ(0, unlink(f.c_str()));
             ASSERT_EQ(0, mkdir(f.c_str(), 0700));
         },
         DiskChange::NotAFile, true},
        {"now a pipe (never opened)",
         [](const std::string& f) {
             ASSERT_EQ(0, unlink(f.c_str()));
             ASSERT_EQ(0, mkfifo(f.c_str(), 0600));
         },
         DiskChange::NotAFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = Path("s.ny");
        const std::string file(path.utf8_str());
        wxFileName::Rmdir(path);
        RemoveIfThere(path);
        WriteBytes(path, "(old)\n");
        setTime(file, 1000000000);
        wxString text;
        FileStamp stamp;
        ASSERT_TRUE(ReadScriptFile(path, &text, nullptr, nullptr, &stamp));
        ASSERT_TRUE(stamp.known);
        if (c.settled) {
            stamp.taken.tv_sec += 10;  // as if taken a while after the file's last change
        }
        c.change(file);
        wxString reason;
        FileStamp compared = stamp;
        EXPECT_EQ(c.expected, CompareWithDisk(path, &compared, &reason)) << reason;
        if (c.expected == DiskChange::Same && std::string(c.name) != "nothing") {
            // A touch is taken in: the next look costs no read.
            struct stat info;
            ASSERT_EQ(0, stat(file.c_str(), &info));
            EXPECT_EQ(info.st_mtim.tv_sec, compared.modified.tv_sec);
            EXPECT_EQ(info.st_ino, compared.inode);
        }
        if (c.expected == DiskChange::NotAFile) {
            EXPECT_EQ("it is not a regular file", reason);
        }
    }

    // A stamp that knows no file: none there is a file gone, any file there is a change.
    FileStamp none;
    EXPECT_EQ(DiskChange::Vanished, CompareWithDisk(Path("new.ny"), &none));
    WriteBytes(Path("new.ny"), "(old)\n");
    EXPECT_EQ(DiskChange::Changed, CompareWithDisk(Path("new.ny"), &none));

    // A file that can no longer be read, and what a write leaves known.
    const wxString path = Path("w.ny");
    FileStamp written;
    ASSERT_TRUE(WriteScriptFile(path, "(w)\n", nullptr, TextFormat(), &written));
    FileStamp read;
    ASSERT_TRUE(StampFile(path, &read));
    EXPECT_EQ(read.hash, written.hash);
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.inode, written.inode);
    chmod(mFolder.fn_str(), 0777);
    chmod(path.fn_str(), 0);
    {
        Unprivileged user;
        wxString reason;
        EXPECT_EQ(DiskChange::Unreadable, CompareWithDisk(path, &written, &reason));
        EXPECT_NE(wxNOT_FOUND, reason.Find("Permission denied")) << reason;
        FileStamp unreadable;
        EXPECT_FALSE(StampFile(path, &unreadable));
        EXPECT_FALSE(unreadable.known);
    }
}
