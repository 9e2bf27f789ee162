// Script files through the window: the unsaved-changes question, the file commands and their
// states, start-up, the files nobody should trust, and a save that never loses the old file.
#include <functional>

#include <unistd.h>

#include "Dialogs.h"
#include "FileDialogs.h"
#include "FilesBench.h"
#include "Settings.h"

namespace {

const char kQuestion[] = "Code has been modified.  Are you sure?";
const char kWildcard[] = "Nyquist scripts (*.ny)|*.ny|Lisp scripts (*.lsp)|*.lsp|All files|*";
const long kQuestionStyle = wxYES_NO | wxICON_QUESTION;

ExpectMessage Question(int answer) {
    return ExpectMessage(kQuestion, "Warning", answer, kQuestionStyle);
}
ExpectMessage NotSaved() {
    return ExpectMessage("Script was not saved.", "Warning", wxID_OK, wxICON_EXCLAMATION);
}

// The warning of a file that was not opened: it names the file and says why.
class ExpectNotOpened : public wxExpectModalBase<wxMessageDialog, ExpectNotOpened> {
  public:
    ExpectNotOpened(const wxString& path, const wxString& reason) : mPath(path), mReason(reason) {}

  protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ("Warning", dlg->GetCaption());
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxICON_EXCLAMATION);
        EXPECT_NE(wxNOT_FOUND, dlg->GetMessage().Find("\"" + mPath + "\"")) << dlg->GetMessage();
        EXPECT_NE(wxNOT_FOUND, dlg->GetMessage().Find(mReason)) << dlg->GetMessage();
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "warning about " + mPath; }

  private:
    wxString mPath;
    wxString mReason;
};

class FileCommandTest : public FilesBench {
  protected:
    // Opens `path` in a window whose script is not modified.
    void OpenFile(const wxString& path) {
        wxTEST_DIALOG(p->Command(wxID_OPEN), ExpectFileDialog(path));
        ASSERT_EQ(wxFileName(path).GetFullName(), p->ScriptFile().GetFullName());
    }
    static wxString StoredPath() { return ReadText(settings::Path, wxEmptyString); }
    // The window starts untitled unless a test stores a path.
    void ForgetLastFile() { gPrefs->DeleteEntry(settings::Path); }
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
        {"Save and Save As of an emptied script do nothing", true, nullptr,
         [](auto& t) {
             t.Script()->SetValue("");
             t.p->Command(wxID_SAVE);
             t.p->Command(wxID_SAVEAS);
         },
         "a.ny", true, "", "a.ny", "(a)"},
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
                wxTEST_DIALOG(p->Command(wxID_SAVE), NotSaved());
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
                          NotSaved());
            EXPECT_FALSE(wxDirExists(gone));
            EXPECT_EQ("(mine)", ReadBytes(Path("mine.ny")));
            EXPECT_EQ("(mine) (edited)", Script()->GetValue());
            EXPECT_TRUE(Script()->IsModified());
            EXPECT_EQ("Kettova - mine.ny", w->GetTitle());
            // The file chosen is taken all the same: the next Save tries it again.
            EXPECT_EQ(gone + "/new.ny", p->ScriptFile().GetFullPath());
            EXPECT_EQ(gone + "/new.ny", StoredPath());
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

TEST_F(FileCommandTest, RevertOfAFileThatCannotBeReadKeepsTheScript) {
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
        // Quietly: only Open reports a file it cannot read.
        wxTEST_DIALOG(p->Command(wxID_REVERT_TO_SAVED), Question(wxID_YES));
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
        wxTEST_DIALOG(p->Command(wxID_SAVE), NotSaved());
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
