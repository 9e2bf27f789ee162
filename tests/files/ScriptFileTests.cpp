// Script files through the window: the unsaved-changes question, the file commands and their
// states, start-up, the files nobody should trust, and a save that never loses the old file.
#include <functional>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "bench/Settings.h"
#include "files/RecentFiles.h"
#include "tests/files/FilesBench.h"
#include "tests/support/Dialogs.h"
#include "tests/support/FileDialogs.h"

namespace {

const char kQuestion[] = "Code has been modified.  Are you sure?";
const char kWildcard[] = "Nyquist scripts (*.ny)|*.ny|Lisp scripts (*.lsp)|*.lsp|All files|*";
const long kQuestionStyle = wxYES_NO | wxICON_QUESTION;

ExpectMessage Question(int answer) {
    return ExpectMessage(kQuestion, "Warning", answer, kQuestionStyle);
}

// A box whose message begins with `first` (its first line) and holds `part` somewhere.
ExpectMessageWith ExpectWarning(const wxString& first, const wxString& part, int answer = wxID_OK) {
    return ExpectMessageWith(first, {part}, "Warning", answer);
}

// The failed save says why on a second line.
ExpectMessageWith NotSaved(const wxString& reason) {
    return ExpectWarning("Script was not saved.\n", reason);
}

// The warning of a file that was not opened: it names the file and says why.
ExpectMessageWith ExpectNotOpened(const wxString& path, const wxString& reason) {
    return ExpectMessageWith("", {"\"" + path + "\"", reason}, "Warning", wxID_OK,
                             wxICON_EXCLAMATION);
}

class FileCommandTest : public FilesBench {
  protected:
    // Opens `path` in a window whose script is not modified.
    void OpenFile(const wxString& path) {
        wxTEST_DIALOG(p->Command(wxID_OPEN), ExpectFileDialog(path));
        ASSERT_EQ(wxFileName(path).GetFullName(), p->ScriptFile().GetFullName());
    }
    static wxString StoredPath() { return Read(settings::Path); }
    // The window starts untitled unless a test stores a path.
    void ForgetLastFile() { gPrefs->DeleteEntry(settings::Path.key); }
};

TEST_F(FileCommandTest, TheQuestionComesOnlyForAModifiedScriptWithText) {
    Start();
    // Emptied by the user: modified, yet nothing to lose.
    Script()->SetValue("(x)");
    Script()->SetValue("");
    ASSERT_TRUE(Script()->IsModified());
    EXPECT_TRUE(w->Validate());
    // Loaded and untouched.
    Script()->SetValue("(x)");
    Script()->DiscardEdits();
    EXPECT_TRUE(w->Validate());

    Script()->AppendText(" (y)");
    bool answer = true;
    wxTEST_DIALOG(answer = w->Validate(), Question(wxID_NO));
    EXPECT_FALSE(answer);
    wxTEST_DIALOG(answer = w->Validate(), Question(wxID_YES));
    EXPECT_TRUE(answer);
}

// The states of the script (untitled or named, modified or not) and what each command does
// to them.
TEST_F(FileCommandTest, StateTable) {
    using Act = std::function<void(FileCommandTest&)>;
    struct Row {
        const char* label;
        bool named;         // a.ny ("(a)") is open at the start
        const char* typed;  // then appended by the user (nullptr: nothing)
        Act act;
        const char* file;  // the script's file name afterwards ("" untitled)
        bool modified;
        const char* text;
        const char* stored;  // the file name in "Kettova/Path"
        const char* disk;    // the bytes of `file` afterwards (nullptr: not checked)
    };
    const Row rows[] = {
        {"New, question answered Yes", true, " x",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_NEW), Question(wxID_YES)); }, "", false, "",
         "a.ny", nullptr},
        {"New, question answered No", true, " x",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_NEW), Question(wxID_NO)); }, "a.ny", true,
         "(a) x", "a.ny", "(a)"},
        {"New without changes asks nothing", true, nullptr, [](auto& t) { t.p->Command(wxID_NEW); },
         "", false, "", "a.ny", nullptr},
        {"Open on an unmodified script", true, nullptr,
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_OPEN), ExpectFileDialog(t.Path("b.ny"))); },
         "b.ny", false, "(b)", "b.ny", "(b)"},
        {"Open on a modified script, Yes", true, " x",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_OPEN), Question(wxID_YES),
                           ExpectFileDialog(t.Path("b.ny")));
         },
         "b.ny", false, "(b)", "b.ny", "(b)"},
        {"Open, question answered No", true, " x",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_OPEN), Question(wxID_NO)); }, "a.ny", true,
         "(a) x", "a.ny", "(a)"},
        {"Open cancelled after Yes", true, " x",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_OPEN), Question(wxID_YES),
                           ExpectFileDialog(t.Path("b.ny"), wxID_CANCEL));
         },
         "a.ny", true, "(a) x", "a.ny", "(a)"},
        {"Save of an untitled script is Save As", false, "(new)",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_SAVE), ExpectFileDialog(t.Path("c.ny"))); },
         "c.ny", false, "(new)", "c.ny", "(new)"},
        {"Save of a named script", true, " x", [](auto& t) { t.p->Command(wxID_SAVE); }, "a.ny",
         false, "(a) x", "a.ny", "(a) x"},
        {"Save As", true, " x",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_SAVEAS), ExpectFileDialog(t.Path("d.ny")));
         },
         "d.ny", false, "(a) x", "d.ny", "(a) x"},
        {"Save As cancelled", true, " x",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_SAVEAS),
                           ExpectFileDialog(t.Path("d.ny"), wxID_CANCEL));
         },
         "a.ny", true, "(a) x", "a.ny", "(a)"},
        {"Revert, Yes", true, " x",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_REVERT_TO_SAVED), Question(wxID_YES)); },
         "a.ny", false, "(a)", "a.ny", "(a)"},
        {"Revert, No", true, " x",
         [](auto& t) { wxTEST_DIALOG(t.p->Command(wxID_REVERT_TO_SAVED), Question(wxID_NO)); },
         "a.ny", true, "(a) x", "a.ny", "(a)"},
        {"Revert of an untitled script does nothing", false, "(u)",
         [](auto& t) { t.p->Command(wxID_REVERT_TO_SAVED); }, "", true, "(u)", "", nullptr},
        {"Save of an emptied script writes the empty file", true, nullptr,
         [](auto& t) {
             t.Script()->SetValue("");
             t.p->Command(wxID_SAVE);
         },
         "a.ny", false, "", "a.ny", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WriteBytes(Path("a.ny"), "(a)");
        WriteBytes(Path("b.ny"), "(b)");
        RemoveIfThere(Path("c.ny"));
        RemoveIfThere(Path("d.ny"));
        ForgetLastFile();
        Start();
        if (row.named) {
            OpenFile(Path("a.ny"));
        }
        if (row.typed) {
            Script()->AppendText(row.typed);
        }
        row.act(*this);

        EXPECT_EQ(row.file, p->ScriptFile().GetFullName());
        EXPECT_EQ(row.modified, Script()->IsModified());
        EXPECT_EQ(row.text, Script()->GetValue());
        EXPECT_EQ(wxString("Kettova - ") + (row.file[0] ? row.file : "Untitled"), w->GetTitle());
        EXPECT_EQ(row.stored, wxFileName(StoredPath()).GetFullName());
        if (row.named) {
            // An untitled script keeps the folder of the file it came from.
            EXPECT_EQ(mFolder, p->ScriptFile().GetPath());
        }
        if (row.disk) {
            EXPECT_EQ(row.disk, ReadBytes(Path(row.file[0] ? row.file : "a.ny")));
        }
        // The update rules read the same state.
        EXPECT_EQ(row.modified, p->Enabled(wxID_REVERT_TO_SAVED, true));
        Finish();
    }
}

TEST_F(FileCommandTest, TheDialogsStartWhereTheScriptIs) {
    WriteBytes(Path("a.ny"), "(a)");
    ForgetLastFile();
    Start();
    wxTEST_DIALOG(p->Command(wxID_OPEN), ExpectFileDialog(Path("a.ny"))
                                             .Message("Load Nyquist script")
                                             .Wildcard(kWildcard)
                                             .Style(wxFD_OPEN | wxRESIZE_BORDER)
                                             .StartsIn(""));
    Script()->AppendText(" x");
    // Save As offers the script's own folder and name.
    wxTEST_DIALOG(p->Command(wxID_SAVEAS),
                  ExpectFileDialog(Path("a.ny"), wxID_CANCEL)
                      .Message("Save Nyquist script")
                      .Wildcard(kWildcard)
                      .Style(wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxRESIZE_BORDER)
                      .StartsIn(mFolder, "a.ny"));
    // After New, the next Open starts in the folder of the file that was open before.
    wxTEST_DIALOG(p->Command(wxID_NEW), Question(wxID_YES));
    wxTEST_DIALOG(p->Command(wxID_OPEN),
                  ExpectFileDialog(Path("a.ny"), wxID_CANCEL).StartsIn(mFolder));
    Script()->AppendText("(new)");
    wxTEST_DIALOG(p->Command(wxID_SAVE), ExpectFileDialog(Path("a.ny"), wxID_CANCEL)
                                             .Message("Save Nyquist script")
                                             .StartsIn(mFolder, ""));
}

TEST_F(FileCommandTest, StartUpNamesTheLastFileAndLoadsItOnlyWithAutoLoad) {
    WriteBytes(Path("last.ny"), "(last)\r\n");
    Store(settings::Path, Path("last.ny"));
    for (const bool autoLoad : {false, true}) {
        SCOPED_TRACE(autoLoad ? "auto load on" : "auto load off");
        Store(settings::AutoLoad.key, autoLoad ? 1L : 0L);
        Start();
        EXPECT_EQ("Kettova - last.ny", w->GetTitle());
        EXPECT_EQ(autoLoad ? "(last)\n" : "", Script()->GetValue());
        EXPECT_FALSE(Script()->IsModified());
        EXPECT_EQ(autoLoad, p->AutoLoadLast());
        Finish();
    }

    // New leaves the last file in the settings: the next start loads it again.
    Start();
    p->Command(wxID_NEW);
    EXPECT_EQ("Kettova - Untitled", w->GetTitle());
    Finish();
    EXPECT_EQ(Path("last.ny"), StoredPath());
    Start();
    EXPECT_EQ("(last)\n", Script()->GetValue());

    // The check mark reaches the settings when the window goes, not before.
    p->Command(IDM_AUTO_LOAD_LAST, false);
    EXPECT_FALSE(p->AutoLoadLast());
    EXPECT_EQ(1, Stored(settings::AutoLoad.key));
    Finish();
    EXPECT_EQ(0, Stored(settings::AutoLoad.key));
    Start();
    EXPECT_EQ("", Script()->GetValue());
    EXPECT_EQ("Kettova - last.ny", w->GetTitle());
}

TEST_F(FileCommandTest, CloseWindowAsksAndThenOnlyHides) {
    Start();
    Script()->SetValue("(unsaved)");
    wxTEST_DIALOG(p->Command(wxID_CLOSE), Question(wxID_NO));
    EXPECT_TRUE(w->IsShown());
    wxTEST_DIALOG(p->Command(wxID_CLOSE), Question(wxID_YES));
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ("(unsaved)", Script()->GetValue());
    EXPECT_TRUE(Script()->IsModified());
}

// New costs one text change however long the history (it used to undo every step first), and
// leaves nothing to undo.
TEST_F(FileCommandTest, NewIsOneTextChangeAndLeavesNothingToUndo) {
    ForgetLastFile();
    Start();
    ASSERT_TRUE(Focus(Script()));
    for (int step = 0; step < 120; ++step) {
        Script()->AppendText(wxString::Format(" (step %d)", step));
        // Each turn of the event loop ends a step of the history.
        wxYield();
    }
    ASSERT_TRUE(Script()->CanUndo());
    int textEvents = 0;
    Script()->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
        ++textEvents;
        e.Skip();
    });
    wxTEST_DIALOG(p->Command(wxID_NEW), Question(wxID_YES));
    EXPECT_EQ(textEvents, 1);
    EXPECT_EQ("", Script()->GetValue());
    EXPECT_FALSE(Script()->IsModified());
    EXPECT_EQ("Kettova - Untitled", w->GetTitle());
    EXPECT_FALSE(Script()->CanUndo());
    EXPECT_FALSE(p->Enabled(wxID_UNDO, true));
    Script()->Undo();
    EXPECT_EQ("", Script()->GetValue());
    EXPECT_FALSE(p->Enabled(wxID_SAVE, true));
    EXPECT_FALSE(p->Enabled(wxID_REVERT_TO_SAVED, true));
}

// Files nobody should trust, and disks that say no: each has one clear outcome, and nothing the
// user wrote or saved is lost.
TEST_F(FileCommandTest, BadInput) {
    enum Kind {
        kOpen,            // Open chooses the file
        kOpenUnreadable,  // ... which the user may not read
        kOpenVanished,    // ... which is gone when it is read
        kStartMissing,    // "Kettova/Path" names a missing file, Auto Load on
        kSaveReadOnly,    // Save to a file the user may not write
        kSaveAsNoFolder,  // Save As into a folder that is not there
    };
    struct Case {
        const char* label;
        Kind kind;
        std::string bytes;   // the file on disk
        const char* loaded;  // the editor's text after a good load (UTF-8)
        const char* reason;  // part of the warning when the file is refused
    };
    std::string big;
    std::string bigCrLf;
    while (big.size() < 5u * 1024 * 1024) {
        const std::string line = "(print \"line " + std::to_string(big.size()) + "\")";
        big += line + "\n";
        bigCrLf += line + "\r\n";
    }
    const Case cases[] = {
        {"CRLF line ends", kOpen, "(a)\r\n(b)\r\n", "(a)\n(b)\n", nullptr},
        {"lone CR line ends", kOpen, "(a)\r(b)\r", "(a)\n(b)\n", nullptr},
        {"mixed line ends", kOpen, "a\r\r\nb\nc\r", "a\n\nb\nc\n", nullptr},
        {"UTF-8 without BOM", kOpen, "(caf\xC3\xA9 \xF0\x9F\x8E\xB5)",
         "(caf\xC3\xA9 \xF0\x9F\x8E\xB5)", nullptr},
        {"UTF-8 with BOM", kOpen, "\xEF\xBB\xBF; \xC3\xA9", "; \xC3\xA9", nullptr},
        {"UTF-16 LE with BOM", kOpen,
         std::string("\xFF\xFE(\0\xE4\0)\0\r\0\n\0\x3C\xD8\xB5\xDF", 16),
         "(\xC3\xA4)\n\xF0\x9F\x8E\xB5", nullptr},
        {"UTF-16 BE with BOM", kOpen,
         std::string("\xFE\xFF\0(\0\xE4\0)\0\r\0\n\xD8\x3C\xDF\xB5", 16),
         "(\xC3\xA4)\n\xF0\x9F\x8E\xB5", nullptr},
        {"invalid UTF-8 loads byte for byte", kOpen, "; caf\xE9 \xFF\n", "; caf\xC3\xA9 \xC3\xBF\n",
         nullptr},
        {"empty file", kOpen, "", "", nullptr},
        {"5 MB script", kOpen, bigCrLf, big.c_str(), nullptr},
        {"a NUL byte", kOpen, std::string("(a)\0(b)\n", 8), nullptr, "NUL"},
        {"a UTF-16 BOM before a broken pair", kOpen, std::string("\xFF\xFE\x3C\xD8(\0", 6), nullptr,
         "cannot be decoded"},
        {"a folder", kOpen, "<folder>", nullptr, "not a regular file"},
        {"a file the user may not read", kOpenUnreadable, "(secret)", nullptr, "Permission denied"},
        {"a file gone by the time it is read", kOpenVanished, "(gone)", nullptr, "No such file"},
        {"a missing last file with Auto Load on", kStartMissing, "", "", nullptr},
        {"a read-only target for Save", kSaveReadOnly, "(kept)", "(kept)", nullptr},
        {"a folder that does not exist for Save As", kSaveAsNoFolder, "", "", nullptr},
    };
    const wxString shared = Path("shared");
    wxFileName::Mkdir(shared);
    chmod(shared.fn_str(), 0777);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const wxString file = shared + "/input.ny";
        RemoveIfThere(file);
        if (c.bytes == "<folder>") {
            wxFileName::Mkdir(file);
        } else {
            WriteBytes(file, c.bytes);
        }

        if (c.kind == kStartMissing) {
            RemoveIfThere(file);
            Store(settings::Path, file);
            Store(settings::AutoLoad.key, 1L);
            Start();  // the guard fails the test if any box shows
            EXPECT_EQ("", Script()->GetValue());
            EXPECT_FALSE(Script()->IsModified());
            EXPECT_EQ("Kettova - input.ny", w->GetTitle());
            Store(settings::AutoLoad.key, 0L);
            Finish();
            continue;
        }

        if (c.kind == kSaveReadOnly) {
            chmod(file.fn_str(), 0444);
            ForgetLastFile();
            Start();
            OpenFile(file);
            Script()->AppendText(" (edited)");
            {
                Unprivileged user;
                wxTEST_DIALOG(p->Command(wxID_SAVE), NotSaved("Permission denied"));
            }
            EXPECT_EQ(c.bytes, ReadBytes(file));
            EXPECT_EQ(0444u, ModeOf(file));
            EXPECT_EQ("(kept) (edited)", Script()->GetValue());
            EXPECT_TRUE(Script()->IsModified());
            chmod(file.fn_str(), 0644);
            Finish();
            continue;
        }

        // The user works on a script of their own when the input arrives.
        WriteBytes(Path("mine.ny"), "(mine)");
        ForgetLastFile();
        Start();
        OpenFile(Path("mine.ny"));
        Script()->AppendText(" (edited)");

        if (c.kind == kSaveAsNoFolder) {
            const wxString gone = shared + "/gone";
            wxFileName::Mkdir(gone);
            wxTEST_DIALOG(p->Command(wxID_SAVEAS),
                          ExpectFileDialog(gone + "/new.ny").AfterChoosing([gone] {
                              wxFileName::Rmdir(gone);
                          }),
                          NotSaved("No such file or directory"));
            EXPECT_FALSE(wxDirExists(gone));
            EXPECT_EQ("(mine)", ReadBytes(Path("mine.ny")));
            EXPECT_EQ("(mine) (edited)", Script()->GetValue());
            EXPECT_TRUE(Script()->IsModified());
            // The file chosen is taken all the same, and the title names it: it is the file
            // the next Save tries again.
            EXPECT_EQ("Kettova - new.ny", w->GetTitle());
            EXPECT_EQ(gone + "/new.ny", p->ScriptFile().GetFullPath());
            EXPECT_EQ(gone + "/new.ny", StoredPath());
            wxFileName::Mkdir(gone);
            p->Command(wxID_SAVE);
            EXPECT_EQ("(mine) (edited)", ReadBytes(gone + "/new.ny"));
            EXPECT_EQ("(mine)", ReadBytes(Path("mine.ny")));
            EXPECT_FALSE(Script()->IsModified());
            Finish();
            continue;
        }

        if (c.kind == kOpenUnreadable) {
            chmod(file.fn_str(), 0);
        }
        if (c.reason) {
            const auto vanish = [&] {
                if (c.kind == kOpenVanished) {
                    wxRemoveFile(file);
                }
            };
            {
                Unprivileged user;
                wxTEST_DIALOG(p->Command(wxID_OPEN), Question(wxID_YES),
                              ExpectFileDialog(file).AfterChoosing(vanish),
                              ExpectNotOpened(file, c.reason));
            }
            // Nothing was half-opened: the window still holds the user's own script...
            EXPECT_EQ("mine.ny", p->ScriptFile().GetFullName());
            EXPECT_EQ(Path("mine.ny"), StoredPath());
            EXPECT_EQ("Kettova - mine.ny", w->GetTitle());
            EXPECT_EQ("(mine) (edited)", Script()->GetValue());
            EXPECT_TRUE(Script()->IsModified());
            // ... and Save writes it there, never over the file that could not be read.
            p->Command(wxID_SAVE);
            EXPECT_EQ("(mine) (edited)", ReadBytes(Path("mine.ny")));
            if (c.kind != kOpenVanished && c.bytes != "<folder>") {
                EXPECT_EQ(c.bytes, ReadBytes(file));
            }
        } else {
            wxTEST_DIALOG(p->Command(wxID_OPEN), Question(wxID_YES), ExpectFileDialog(file));
            EXPECT_EQ(wxString::FromUTF8(c.loaded), Script()->GetValue());
            EXPECT_FALSE(Script()->IsModified());
            EXPECT_EQ("Kettova - input.ny", w->GetTitle());
            EXPECT_EQ(file, StoredPath());
        }
        chmod(file.fn_str(), 0644);
        Finish();
    }
}

TEST_F(FileCommandTest, RevertOfAFileThatCannotBeReadSaysSoAndKeepsTheScript) {
    WriteBytes(Path("a.ny"), "(a)");
    ForgetLastFile();
    Start();
    OpenFile(Path("a.ny"));
    Script()->AppendText(" (edited)");
    struct Case {
        std::string bytes;  // "" removes the file
        const char* reason;
    };
    for (const Case& c : {Case{std::string("(a\0)", 4), "NUL"}, Case{"", "No such file"}}) {
        SCOPED_TRACE(c.reason);
        if (c.bytes.empty()) {
            wxRemoveFile(Path("a.ny"));
        } else {
            WriteBytes(Path("a.ny"), c.bytes);
        }
        wxTEST_DIALOG(
            p->Command(wxID_REVERT_TO_SAVED), Question(wxID_YES),
            ExpectWarning("The script \"" + Path("a.ny") + "\" was not read again: ", c.reason));
        EXPECT_EQ("(a) (edited)", Script()->GetValue());
        EXPECT_TRUE(Script()->IsModified());
        EXPECT_EQ("Kettova - a.ny", w->GetTitle());
    }
}

TEST_F(FileCommandTest, AFailedSaveLeavesTheOldFileAndTheEditorAsTheyWere) {
    WriteBytes(Path("a.ny"), "(the saved script)\n");
    ForgetLastFile();
    Start();
    OpenFile(Path("a.ny"));
    Script()->SetValue(wxString(wxUniChar('x'), 64 * 1024));
    {
        FileSizeLimit diskFull(4096);
        wxTEST_DIALOG(p->Command(wxID_SAVE), NotSaved("File too large"));
    }
    EXPECT_EQ("(the saved script)\n", ReadBytes(Path("a.ny")));
    EXPECT_EQ(std::vector<wxString>{"a.ny"}, FilesIn(mFolder));
    EXPECT_TRUE(Script()->IsModified());
    EXPECT_TRUE(p->Enabled(wxID_REVERT_TO_SAVED, false));
    // With room on the disk again the same Save goes through.
    p->Command(wxID_SAVE);
    EXPECT_EQ(std::string(64 * 1024, 'x'), ReadBytes(Path("a.ny")));
    EXPECT_FALSE(Script()->IsModified());
}

}  // namespace

namespace {

// Each kind of file, opened, given one character at its start and saved: what the editor shows
// (never an empty editor for a text GTK would refuse) and the bytes that come back, which are
// the file's own apart from the edit.
TEST_F(FileCommandTest, EveryFileComesBackInItsOwnFormat) {
    struct Case {
        const char* label;
        std::string bytes;
        const char* shown;   // UTF-8; nullptr: refused
        std::string saved;   // after "x" at the start and Save
        const char* notice;  // part of the notice line; "" none
    };
    std::string big, bigCrLf;
    while (big.size() < 5u * 1024 * 1024) {
        const std::string line = "(print \"line " + std::to_string(big.size()) + "\")";
        big += line + "\n";
        bigCrLf += line + "\r\n";
    }
    const Case cases[] = {
        {"LF", "(a)\n(b)\n", "(a)\n(b)\n", "x(a)\n(b)\n", ""},
        {"CRLF", "(a)\r\n(b)\r\n", "(a)\n(b)\n", "x(a)\r\n(b)\r\n", ""},
        {"CR", "(a)\r(b)\r", "(a)\n(b)\n", "x(a)\r(b)\r", ""},
        {"mixed ends keep the most frequent", "a\r\nb\r\nc\n", "a\nb\nc\n", "xa\r\nb\r\nc\r\n", ""},
        {"UTF-8 BOM", "\xEF\xBB\xBF(caf\xC3\xA9)\r\n", "(caf\xC3\xA9)\n",
         "\xEF\xBB\xBFx(caf\xC3\xA9)\r\n", ""},
        {"UTF-16 LE", std::string("\xFF\xFE(\0\xE4\0)\0\n\0", 10), "(\xC3\xA4)\n",
         std::string("\xFF\xFEx\0(\0\xE4\0)\0\n\0", 12), ""},
        {"Latin-1", "; caf\xE9\n", "; caf\xC3\xA9\n", "x; caf\xE9\n", "read as Latin-1"},
        {"UTF-8 with a stray byte", "\xC3\xA9 \xE9\n", "\xC3\xA9 \xC3\xA9\n",
         "x\xC3\xA9 \xC3\xA9\n", "1 byte was read"},
        {"CESU-8 surrogate pair", "(print \"\xED\xA0\xBD\xED\xB8\x80\")\n",
         "(print \"\xF0\x9F\x98\x80\")\n", "x(print \"\xF0\x9F\x98\x80\")\n", "6 bytes were read"},
        {"a lone surrogate in Latin-1 text", "\xED\xA0\x80 \xE9\n",
         "\xC3\xAD\xC2\xA0\xC2\x80 \xC3\xA9\n", "x\xED\xA0\x80 \xE9\n", "Latin-1"},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\n", "\xEF\xBF\xBE\xEF\xBF\xBF\n",
         "x\xEF\xBF\xBE\xEF\xBF\xBF\n", ""},
        {"empty", "", "", "x", ""},
        {"5 MB with CRLF", bigCrLf, big.c_str(), "x" + bigCrLf, ""},
        {"a NUL byte", std::string("(a)\0(b)\n", 8), nullptr, "", "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(Path("f.ny"), c.bytes);
        ForgetLastFile();
        Start();
        if (!c.shown) {
            wxTEST_DIALOG(p->Command(wxID_OPEN), ExpectFileDialog(Path("f.ny")),
                          ExpectNotOpened(Path("f.ny"), c.notice));
            EXPECT_EQ("", p->ScriptFile().GetFullName());
            EXPECT_EQ(c.bytes, ReadBytes(Path("f.ny")));
            Finish();
            continue;
        }
        OpenFile(Path("f.ny"));
        EXPECT_EQ(wxString::FromUTF8(c.shown), Script()->GetValue());
        EXPECT_FALSE(Script()->IsModified());
        if (c.notice[0]) {
            EXPECT_NE(wxNOT_FOUND, p->FileNotice().Find(c.notice)) << p->FileNotice();
        } else {
            EXPECT_EQ("", p->FileNotice());
        }
        Script()->SetInsertionPoint(0);
        Script()->WriteText("x");
        p->Command(wxID_SAVE);
        EXPECT_FALSE(Script()->IsModified());
        EXPECT_TRUE(c.saved == ReadBytes(Path("f.ny")));
        if (c.saved.size() < 100) {
            EXPECT_EQ(c.saved, ReadBytes(Path("f.ny")));
        }
        Finish();
    }
}

TEST_F(FileCommandTest, ALatin1FileAsksBeforeItBecomesUtf8) {
    WriteBytes(Path("old.ny"), "; caf\xE9\r\n");
    ForgetLastFile();
    Start();
    OpenFile(Path("old.ny"));
    Script()->AppendText(wxString::FromUTF8("; \xE2\x82\xAC\n"));
    const wxString question =
        "The script was read as Latin-1 (ISO-8859-1), which cannot hold some of the characters "
        "it now has.\nSave it as UTF-8 instead?";
    wxTEST_DIALOG(p->Command(wxID_SAVE),
                  ExpectMessage(question, "Warning", wxID_NO, wxYES_NO | wxICON_QUESTION));
    EXPECT_EQ("; caf\xE9\r\n", ReadBytes(Path("old.ny")));
    EXPECT_TRUE(Script()->IsModified());
    wxTEST_DIALOG(p->Command(wxID_SAVE), ExpectMessage(question, "Warning", wxID_YES));
    EXPECT_EQ("; caf\xC3\xA9\r\n; \xE2\x82\xAC\r\n", ReadBytes(Path("old.ny")));
    EXPECT_FALSE(Script()->IsModified());
    // From now on the file is UTF-8: no more questions.
    Script()->AppendText("x");
    p->Command(wxID_SAVE);
    EXPECT_EQ("; caf\xC3\xA9\r\n; \xE2\x82\xAC\r\nx", ReadBytes(Path("old.ny")));
}

// A file the editor never showed is written only through the Save As dialog, whatever the
// start-up settings say; Revert still brings it back, and then Save writes it.
TEST_F(FileCommandTest, SaveNeverOverwritesAFileTheEditorDidNotShow) {
    struct Case {
        const char* label;
        std::string bytes;
        long autoLoad;
        bool unreadable;
    };
    const Case cases[] = {
        {"auto load off", "(last)", 0, false},
        {"auto load of a file with a NUL", std::string("(a\0)", 4), 1, false},
        {"auto load of a file the user may not read", "(secret)", 1, true},
    };
    const wxString shared = Path("shared");
    wxFileName::Mkdir(shared);
    chmod(shared.fn_str(), 0777);
    const wxString file = shared + "/last.ny";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(file, c.bytes);
        chmod(file.fn_str(), c.unreadable ? 0222 : 0666);
        Store(settings::Path, file);
        Store(settings::AutoLoad.key, c.autoLoad);
        {
            Unprivileged user;
            Start();
            EXPECT_EQ("Kettova - last.ny", w->GetTitle());
            EXPECT_EQ("", Script()->GetValue());
            if (c.autoLoad) {
                EXPECT_NE(wxNOT_FOUND, p->FileNotice().Find("was not loaded")) << p->FileNotice();
            }
            Script()->AppendText("(new text)");
            // Ctrl+S brings the dialog, proposing the file: cancelling it writes nothing.
            wxTEST_DIALOG(p->Command(wxID_SAVE),
                          ExpectFileDialog(file, wxID_CANCEL).StartsIn(shared, "last.ny"));
        }
        EXPECT_EQ(c.bytes, ReadBytes(file));
        EXPECT_TRUE(Script()->IsModified());
        Finish();
    }

    // Revert loads the file; Save then writes it directly.
    WriteBytes(file, "(last)");
    Store(settings::AutoLoad.key, 0L);
    Start();
    Script()->AppendText("(typed)");
    wxTEST_DIALOG(p->Command(wxID_REVERT_TO_SAVED), Question(wxID_YES));
    EXPECT_EQ("(last)", Script()->GetValue());
    Script()->AppendText(" (more)");
    p->Command(wxID_SAVE);
    EXPECT_EQ("(last) (more)", ReadBytes(file));
}

TEST_F(FileCommandTest, AnEmptiedFileIsAskedAboutAndSavedEmpty) {
    WriteBytes(Path("a.ny"), "(a)");
    ForgetLastFile();
    Start();
    OpenFile(Path("a.ny"));
    Script()->SetValue("");
    EXPECT_TRUE(p->Enabled(wxID_SAVE, false));
    bool answer = true;
    wxTEST_DIALOG(answer = w->Validate(), Question(wxID_NO));
    EXPECT_FALSE(answer);
    p->Command(wxID_SAVE);
    EXPECT_EQ("", ReadBytes(Path("a.ny")));
    EXPECT_FALSE(Script()->IsModified());
    EXPECT_TRUE(w->Validate());
}

// What the disk can refuse, through the window: the file keeps its bytes (or is written in
// place where that is the only way), the message says why, and the editor stays modified.
TEST_F(FileCommandTest, SaveFailures) {
    enum Outcome { kRefused, kInPlace };
    struct Case {
        const char* label;
        std::function<void(const wxString& folder, const wxString& file)> prepare;
        Outcome outcome;
        const char* reason;
        bool diskFull;                                          // a file may not grow past 4 KB
        enum { kDisk, kFullTmpfs, kReadOnlyTmpfs } fs = kDisk;  // the folder's file system
    };
    const auto nothing = [](const wxString&, const wxString&) {};
    const auto linked = [](const wxString& d, const wxString& f) {
        link(f.fn_str(), (d + "/other").fn_str());
    };
    const Case cases[] = {
        {"full file system", nothing, kRefused, "No space left on device", false, Case::kFullTmpfs},
        {"hard-linked file on a full file system", linked, kRefused, "No space left on device",
         false, Case::kFullTmpfs},
        {"read-only file system", nothing, kRefused, "Read-only file system", false,
         Case::kReadOnlyTmpfs},
        {"read-only folder and file",
         [](const wxString& d, const wxString& f) {
             chmod(f.fn_str(), 0444);
             chmod(d.fn_str(), 0555);
         },
         kRefused, "Permission denied", false},
        {"read-only file", [](const wxString&, const wxString& f) { chmod(f.fn_str(), 0444); },
         kRefused, "Permission denied", false},
        {"folder gone",
         [](const wxString& d, const wxString& f) {
             wxRemoveFile(f);
             wxFileName::Rmdir(d);
         },
         kRefused, "No such file or directory", false},
        {"path now a folder",
         [](const wxString&, const wxString& f) {
             wxRemoveFile(f);
             wxFileName::Mkdir(f);
         },
         kRefused, "not a regular file", false},
        {"full disk", [](const wxString&, const wxString&) {}, kRefused, "File too large", true},
        {"writable file in a read-only folder",
         [](const wxString& d, const wxString&) { chmod(d.fn_str(), 0555); }, kInPlace, "", false},
        {"hard-linked file",
         [](const wxString& d, const wxString& f) { link(f.fn_str(), (d + "/other").fn_str()); },
         kInPlace, "", false},
        {"hard-linked file on a full disk",
         [](const wxString& d, const wxString& f) { link(f.fn_str(), (d + "/other").fn_str()); },
         kRefused, "File too large", true},
        {"writable file in a read-only folder on a full disk",
         [](const wxString& d, const wxString&) { chmod(d.fn_str(), 0555); }, kRefused,
         "File too large", true},
    };
    const std::string old = "(old)\n";
    const std::string edited(8192, 'y');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const wxString folder = Path("case");
        const wxString file = folder + "/s.ny";
        wxFileName::Mkdir(folder);
        chmod(folder.fn_str(), 0777);
        std::unique_ptr<SmallDisk> disk;
        if (c.fs != Case::kDisk) {
            disk = std::make_unique<SmallDisk>(folder, "256k");
            if (!disk->Mounted()) {
                // Mounting needs root; the size limit below stands in for a full disk then.
                std::cerr << "cannot mount a small file system: skipping " << c.label << "\n";
                continue;
            }
        }
        WriteBytes(file, old);
        chmod(file.fn_str(), 0666);
        ForgetLastFile();
        Start();
        OpenFile(file);
        Script()->SetValue(edited);
        c.prepare(folder, file);
        if (c.fs == Case::kFullTmpfs) {
            disk->Fill();
        } else if (c.fs == Case::kReadOnlyTmpfs) {
            disk->MakeReadOnly();
        }
        {
            Unprivileged user;
            std::unique_ptr<FileSizeLimit> full;
            if (c.diskFull) {
                full = std::make_unique<FileSizeLimit>(4096);
            }
            if (c.outcome == kRefused) {
                wxTEST_DIALOG(p->Command(wxID_SAVE), NotSaved(c.reason));
            } else {
                p->Command(wxID_SAVE);
            }
        }
        if (c.outcome == kRefused) {
            EXPECT_TRUE(Script()->IsModified());
            if (wxFileExists(file)) {
                EXPECT_EQ(old, ReadBytes(file));
            }
        } else {
            EXPECT_FALSE(Script()->IsModified());
            EXPECT_EQ(edited, ReadBytes(file));
        }
        if (wxFileExists(folder + "/other")) {
            EXPECT_EQ(ReadBytes(file), ReadBytes(folder + "/other")) << "the other name differs";
        }
        EXPECT_EQ("Kettova - s.ny", w->GetTitle());
        Finish();
        disk.reset();
        chmod(folder.fn_str(), 0777);
        if (wxDirExists(file)) {
            wxFileName::Rmdir(file);
        }
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }
}

// ---- File > Open Recent ----

TEST(RecentFiles, LatestFirstOnceAndNineAtMost) {
    std::vector<wxString> paths;
    for (int i = 1; i <= 12; ++i) {
        AddRecentFile(paths, wxString::Format("/s/%d.ny", i));
    }
    AddRecentFile(paths, "/s/5.ny");
    ASSERT_EQ(kMostRecentFiles, paths.size());
    EXPECT_EQ("/s/5.ny", paths[0]);
    EXPECT_EQ("/s/12.ny", paths[1]);
    EXPECT_EQ(1, std::count(paths.begin(), paths.end(), "/s/5.ny"));
    EXPECT_EQ("/s/4.ny", paths.back());
    EXPECT_EQ(paths, ParseRecentFiles(FormatRecentFiles(paths)));

    // Whatever a settings file holds: paths with a line break or backslashes come back whole;
    // empty lines, repeats and the tenth go.
    const std::vector<wxString> odd = {"/s/a\nb.ny", "C:\\x\\y.ny", "/s/a&b.ny"};
    EXPECT_EQ(odd, ParseRecentFiles(FormatRecentFiles(odd)));
    EXPECT_EQ((std::vector<wxString>{"/a", "/b"}), ParseRecentFiles("/a\n\n/b\n/a\n"));
    EXPECT_EQ(kMostRecentFiles, ParseRecentFiles("1\n2\n3\n4\n5\n6\n7\n8\n9\n10").size());
}

TEST(RecentFiles, NamesWithTheFolderOnlyWhereTwoShareAName) {
    const std::vector<wxString> labels =
        RecentFileLabels({"/s/one/a.ny", "/s/b&c.ny", "/s/two/a.ny", "/s/c.lsp"});
    EXPECT_EQ(
        (std::vector<wxString>{"&1 a.ny  (/s/one)", "&2 b&&c.ny", "&3 a.ny  (/s/two)", "&4 c.lsp"}),
        labels);
}

class OpenRecentTest : public FileCommandTest {
  protected:
    wxMenuItem* Item(size_t index) const {
        return w->GetMenuBar()->FindItem(wxID_FILE1 + int(index));
    }
    wxString Label(size_t index) const {
        wxMenuItem* item = Item(index);
        return item ? item->GetItemLabel() : "<none>";
    }
    static std::vector<wxString> Stored() { return ParseRecentFiles(Read(settings::RecentFiles)); }
};

TEST_F(OpenRecentTest, OpenedAndSavedScriptsLatestFirstAndAGoneOneLeaves) {
    wxFileName::Mkdir(Path("sub"));
    WriteBytes(Path("a.ny"), "(a)\n");
    WriteBytes(Path("sub/a.ny"), "(sub a)\n");
    WriteBytes(Path("b.ny"), "(b)\n");
    ForgetLastFile();
    Start();
    EXPECT_FALSE(w->GetMenuBar()->IsEnabled(IDM_OPEN_RECENT)) << "an empty list offered";

    OpenFile(Path("a.ny"));
    OpenFile(Path("sub/a.ny"));
    Script()->SetValue("(c)\n");
    wxTEST_DIALOG(p->Command(wxID_SAVEAS), ExpectFileDialog(Path("b.ny")));
    EXPECT_EQ((std::vector<wxString>{Path("b.ny"), Path("sub/a.ny"), Path("a.ny")}), Stored());
    EXPECT_TRUE(w->GetMenuBar()->IsEnabled(IDM_OPEN_RECENT));
    EXPECT_EQ("&1 b.ny", Label(0));
    EXPECT_TRUE(Label(1).StartsWith("&2 a.ny  (")) << Label(1);
    EXPECT_TRUE(Label(1).EndsWith("/sub)")) << Label(1);
    EXPECT_EQ(nullptr, Item(3));

    // Chosen with unsaved changes: the question first, as Open asks it.
    Script()->AppendText("(more)");
    wxTEST_DIALOG(p->Command(wxID_FILE3), Question(wxID_NO));
    EXPECT_EQ("(c)\n(more)", Script()->GetValue());
    wxTEST_DIALOG(p->Command(wxID_FILE3), Question(wxID_YES));
    EXPECT_EQ("(a)\n", Script()->GetValue());
    EXPECT_FALSE(Script()->IsModified());
    EXPECT_EQ(Path("a.ny"), StoredPath());
    EXPECT_EQ("Kettova - a.ny", w->GetTitle());
    EXPECT_EQ((std::vector<wxString>{Path("a.ny"), Path("b.ny"), Path("sub/a.ny")}), Stored());

    // Gone: said, and off the list; the editor keeps its script.
    RemoveIfThere(Path("b.ny"));
    wxTEST_DIALOG(p->Command(wxID_FILE2),
                  ExpectMessageWith("", {"\"" + Path("b.ny") + "\"", "no longer there"}, "Warning",
                                    wxID_OK, wxICON_EXCLAMATION));
    EXPECT_EQ("(a)\n", Script()->GetValue());
    EXPECT_EQ((std::vector<wxString>{Path("a.ny"), Path("sub/a.ny")}), Stored());
    EXPECT_EQ("&1 a.ny  (" + mFolder + ")", Label(0));
    EXPECT_EQ("&2 a.ny  (" + Path("sub") + ")", Label(1));
    EXPECT_EQ(nullptr, Item(2));

    // Not readable as a script (a folder where the file was): said with why, and off the list.
    RemoveIfThere(Path("sub/a.ny"));
    wxFileName::Mkdir(Path("sub/a.ny"));
    wxTEST_DIALOG(p->Command(wxID_FILE2), ExpectNotOpened(Path("sub/a.ny"), "taken off"));
    EXPECT_EQ((std::vector<wxString>{Path("a.ny")}), Stored());
    EXPECT_EQ("(a)\n", Script()->GetValue());
    EXPECT_EQ(Path("a.ny"), p->ScriptFile().GetFullPath());

    // The list outlives the window, at most nine, latest first.
    std::vector<wxString> many;
    for (int i = 12; i >= 1; --i) {
        many.push_back(Path(wxString::Format("%d.ny", i)));
    }
    Store(settings::RecentFiles, FormatRecentFiles(many));
    Finish();
    Start();
    EXPECT_EQ("&1 12.ny", Label(0));
    EXPECT_EQ("&9 4.ny", Label(8));
    EXPECT_EQ(nullptr, Item(9));
}

}  // namespace
