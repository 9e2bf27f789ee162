// A script file changed by another program while the workbench has it open: what the window
// says when it gets the focus, Reload, and Save's question with each answer.
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/Settings.h"
#include "tests/files/FilesBench.h"
#include "tests/support/Dialogs.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/WindowManager.h"

namespace {

// The warning shown when Reload or Revert would drop edits in the editor; the tests answer wxID_NO
// to keep them and wxID_YES to discard them.
const char kUnsaved[] = "Code has been modified.  Are you sure?";

// A button's label without its mnemonic ("&" here, "_" in GTK's own words).
wxString Plain(wxString label) {
    // Both marks are removed so that "_Overwrite" and "&Overwrite" both compare equal to
    // "Overwrite".
    label.Replace("&", "");
    label.Replace("_", "");
    return label;
}

// Save's question before it writes over a file another program changed; `meanwhile` plays that
// program once more while the question is open.
class ExpectOverwriteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectOverwriteQuestion> {
  public:
    // `answer` becomes the dialog's result; with `meanwhile` left empty, nothing runs while the
    // question is shown.
    ExpectOverwriteQuestion(const wxString& start, int answer, std::function<void()> meanwhile = {})
        : mStart(start), mAnswer(answer), mMeanwhile(std::move(meanwhile)) {}

  protected:
    // Checks the whole question before answering: the message's start and fixed tail, the caption,
    // the three buttons as Yes, No and Cancel, and Cancel as default. Running `meanwhile` before
    // returning means a rewrite it makes happens after the question was asked but before Save acts
    // on the answer.
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_TRUE(dlg->GetMessage().StartsWith(mStart)) << dlg->GetMessage();
        EXPECT_TRUE(dlg->GetMessage().EndsWith(
            "Overwrite it with the text here, save the text under another name, or cancel?"));
        EXPECT_EQ("Warning", dlg->GetCaption());
        EXPECT_EQ("Overwrite", Plain(dlg->GetYesLabel()));
        EXPECT_EQ("Save As...", Plain(dlg->GetNoLabel()));
        EXPECT_EQ("Cancel", Plain(dlg->GetCancelLabel()));
        // Cancel is what Enter or Escape chooses.
        EXPECT_TRUE(dlg->GetMessageDialogStyle() & wxCANCEL_DEFAULT);
        if (mMeanwhile) {
            mMeanwhile();
        }
        return mAnswer;
    }
    // The start text tells apart the two questions a case may chain in failure reports.
    wxString GetDefaultDescription() const override { return "overwrite question " + mStart; }

  private:
    wxString mStart;
    int mAnswer;
    std::function<void()> mMeanwhile;
};

// The fixture's file is always a.ny, so this one start of the overwrite question serves every
// case.
const char kChangedOnDisk[] =
    "The file \"a.ny\" has changed on disk since the editor last read or saved it.";

class DiskChangeTest : public FilesBench {
  public:
    // A window with a.ny open, unmodified.
    void OpenA(const std::string& bytes = "(old)\n") {
        // The file and the settings holding its path and the auto-load flag are written before
        // Start, so the new window opens with a.ny loaded.
        WriteBytes(Path("a.ny"), bytes);
        Store(settings::Path, Path("a.ny"));
        Store(settings::AutoLoad.key, 1L);
        Start();
        // Every case starts from the file's bytes in an unmodified editor; a fatal failure here
        // stops the test before its cases could mean anything.
        ASSERT_EQ(wxString::FromUTF8(bytes), Script()->GetValue());
        ASSERT_FALSE(Script()->IsModified());
    }
    // What another program does to a.ny.
    void Rewrite(const std::string& bytes) { WriteBytes(Path("a.ny"), bytes); }
    // A hidden sibling renamed over a.ny gives the path a new file instead of new contents in the
    // old one.
    void ReplaceByRename(const std::string& bytes) {
        WriteBytes(Path(".a.ny.other"), bytes);
        ASSERT_EQ(0, rename(Path(".a.ny.other").fn_str(), Path("a.ny").fn_str()));
    }
    // Text goes at the end, so the editor holds e.g. "(old)\n(typed)", which the expected values
    // below spell out.
    void Type(const char* text) {
        Script()->SetInsertionPointEnd();
        Script()->WriteText(text);
        ASSERT_TRUE(Script()->IsModified());
    }
    // ReadBytes gives "<missing>" when the file cannot be opened, so a vanished file shows up in
    // comparisons.
    std::string OnDisk() const { return ReadBytes(Path("a.ny")); }
    // A click on the notice line's Reload, as GTK reports it.
    void PressReload() const {
        // The response goes straight to the GTK info bar with IDM_FILE_RELOAD as its id, the same
        // route a click takes; the ASSERT keeps it from pressing a button the notice does not
        // show.
        ASSERT_TRUE(p->NoticeOffersReload());
        gtk_info_bar_response(GTK_INFO_BAR(p->FileNoticeBar()->GetHandle()), IDM_FILE_RELOAD);
    }
};

// Each row makes one change to a.ny and then activates the window twice; the second activation
// must leave both the notice and the editor text as they were.
TEST_F(DiskChangeTest, TheFocusTellsWhatAnotherProgramDidToTheFile) {
    struct Case {
        const char* name;
        bool typed;  // the editor modified before
        std::function<void(DiskChangeTest&)> change;
        const char* editor;  // the editor's text afterwards
        bool modified;
        const char* notice;  // its start; "" none
        bool reload;         // the notice offers Reload
    };
    // An empty `notice` matches any notice through StartsWith, so the loop also checks that the
    // notice is empty exactly when the expected start is.
    const Case cases[] = {
        {"rewritten, unmodified editor: read again at once", false,
         [](auto& t) { t.Rewrite("(new)\n(lines)\n"); }, "(new)\n(lines)\n", false, "", false},
        {"replaced by rename (as git checkout does), unmodified editor", false,
         [](auto& t) { t.ReplaceByRename("(checked out)\n"); }, "(checked out)\n", false, "",
         false},
        {"rewritten, modified editor: said, with Reload", true,
         [](auto& t) { t.Rewrite("(new)\n"); }, "(old)\n(typed)", true,
         "The file \"a.ny\" has changed on disk.", true},
        {"same size, its old time given back", true,
         [](auto& t) {
             // "(odd)\n" has the same six bytes' length as "(old)\n", and the old access and
             // modify times are put back, so only the contents differ; the editor must still
             // notice.
             struct stat before;
             ASSERT_EQ(0, stat(t.Path("a.ny").fn_str(), &before));
             t.Rewrite("(odd)\n");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(0, utimensat(AT_FDCWD, t.Path("a.ny").fn_str(), times, 0));
         },
         "(old)\n(typed)", true, "The file \"a.ny\" has changed on disk.", true},
        {"touched without change: nothing said", true,
         [](auto& t) {
             // Both times become 2000000000 seconds with the bytes unchanged; a new time alone
             // must bring no notice.
             const timespec times[2] = {{2000000000, 0}, {2000000000, 0}};
             ASSERT_EQ(0, utimensat(AT_FDCWD, t.Path("a.ny").fn_str(), times, 0));
         },
         "(old)\n(typed)", true, "", false},
        {"replaced by rename with the same bytes: nothing said", true,
         [](auto& t) { t.ReplaceByRename("(old)\n"); }, "(old)\n(typed)", true, "", false},
        {"gone: said, and the text here counts as unsaved", false,
         [](auto& t) { RemoveIfThere(t.Path("a.ny")); }, "(old)\n", true,
         "The file \"a.ny\" is no longer on disk. Save writes it again.", false},
        {"now a folder", true,
         [](auto& t) {
             // A folder takes the file's name; the Rmdir at the top of the loop removes it again
             // before the next case.
             RemoveIfThere(t.Path("a.ny"));
             wxFileName::Mkdir(t.Path("a.ny"));
         },
         "(old)\n(typed)", true,
         "The file \"a.ny\" is no longer a file on disk (it is not a regular file). Save As "
         "writes the text elsewhere.",
         false},
        {"changed so that it cannot be shown: the editor keeps its text", false,
         [](auto& t) { t.Rewrite(std::string("(a)\0(b)\n", 8)); }, "(old)\n", false,
         "The file \"a.ny\" has changed on disk and cannot be read again: it holds a NUL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the folder that the "now a folder" row leaves behind; for the other rows there is
        // none.
        wxFileName::Rmdir(Path("a.ny"));
        OpenA();
        if (c.typed) {
            Type("(typed)");
        }
        c.change(*this);
        // Activate plays the window getting the focus; the checks that follow read what it found.
        p->Activate();
        EXPECT_EQ(c.editor, Script()->GetValue());
        EXPECT_EQ(c.modified, Script()->IsModified());
        EXPECT_TRUE(p->FileNotice().StartsWith(c.notice)) << p->FileNotice();
        EXPECT_EQ(c.notice[0] == '\0', p->FileNotice().empty()) << p->FileNotice();
        EXPECT_EQ(c.reload, p->NoticeOffersReload());
        // Nothing new since: the next focus says the same.
        const wxString notice = p->FileNotice();
        p->Activate();
        EXPECT_EQ(notice, p->FileNotice());
        EXPECT_EQ(c.editor, Script()->GetValue());
        // Destroying the window lets the next row's OpenA start with a fresh one.
        Finish();
    }
}

// The real focus, given by a window manager: another window had it while the file changed.
TEST_F(DiskChangeTest, TheWindowLooksWhenItGetsTheFocus) {
    // Real focus changes need a running window manager; the ASSERT ends the test when none
    // started.
    ScopedWindowManager wm;
    ASSERT_TRUE(wm.Running());
    OpenA();
    Type("(typed)");
    // A second frame takes the focus, and the wait of up to 5000 ms makes sure the window has lost
    // it before the file changes.
    auto* other = new wxFrame(nullptr, wxID_ANY, "another program");
    other->Show();
    other->Raise();
    ASSERT_TRUE(WaitFor([&] { return other->IsActive() && !w->IsActive(); }, 5000));
    Rewrite("(new)\n");
    Settle();
    EXPECT_EQ("", p->FileNotice()) << "the window looked before it had the focus";
    // The focus comes back through the window manager, so the notice is waited for rather than
    // checked at once.
    w->Raise();
    EXPECT_TRUE(WaitFor([&] { return p->NoticeOffersReload(); }, 5000));
    EXPECT_EQ("The file \"a.ny\" has changed on disk.", p->FileNotice());
    other->Destroy();
    Finish();
}

TEST_F(DiskChangeTest, AFileThatCannotBeReadAnyMoreIsSaid) {
    OpenA();
    Type("(typed)");
    // The folder is opened to everyone and the file to no one, so under Unprivileged the folder
    // can be searched but the file cannot be opened; as root the mode alone would not stop a read.
    chmod(mFolder.fn_str(), 0777);
    chmod(Path("a.ny").fn_str(), 0);
    {
        // Only the activation runs as the ordinary user; the scope ends before the chmod below,
        // which runs with the test's own rights again.
        Unprivileged user;
        p->Activate();
    }
    EXPECT_TRUE(p->FileNotice().StartsWith(
        "The file \"a.ny\" cannot be read any more: it cannot be opened (Permission denied)."))
        << p->FileNotice();
    // Readable again as it was: the notice goes.
    chmod(Path("a.ny").fn_str(), 0644);
    // With the mode restored, the next focus clears the notice.
    p->Activate();
    EXPECT_EQ("", p->FileNotice());
    Finish();
}

// Two rewrites before Reload check that Reload reads the latest bytes and asks about the typed
// text first.
TEST_F(DiskChangeTest, ReloadReadsTheLatestTextAfterAskingAboutTheEdits) {
    OpenA();
    Type("(typed)");
    Rewrite("(first)\n");
    p->Activate();
    ASSERT_TRUE(p->NoticeOffersReload());
    // Changed twice: one notice, and Reload reads what is there now.
    Rewrite("(second)\n");
    p->Activate();
    EXPECT_EQ("The file \"a.ny\" has changed on disk.", p->FileNotice());

    // No keeps "(old)\n(typed)" and leaves Reload offered; the second press answers Yes and reads
    // "(second)\n", not "(first)\n".
    wxTEST_DIALOG(PressReload(), ExpectMessage(kUnsaved, "Warning", wxID_NO));
    EXPECT_EQ("(old)\n(typed)", Script()->GetValue());
    EXPECT_TRUE(p->NoticeOffersReload());
    wxTEST_DIALOG(PressReload(), ExpectMessage(kUnsaved, "Warning", wxID_YES));
    EXPECT_EQ("(second)\n", Script()->GetValue());
    EXPECT_FALSE(Script()->IsModified());
    EXPECT_EQ("", p->FileNotice());
    EXPECT_FALSE(p->NoticeOffersReload());
    // What was read is what the editor knows now: Save asks nothing.
    Type("(more)");
    // The Save is not wrapped in wxTEST_DIALOG, so no question is expected to come up.
    p->Command(wxID_SAVE);
    EXPECT_EQ("(second)\n(more)", OnDisk());
}

// Each row opens a.ny, types, and rewrites it to "(other)\n" so the disk differs from what the
// editor read, then saves with that row's answers.
TEST_F(DiskChangeTest, SaveOverAChangedFileAsksFirst) {
    struct Case {
        const char* name;
        std::function<void(DiskChangeTest&)> save;  // Save, with its questions answered
        std::string onDisk;                         // a.ny afterwards
        bool modified;
        const char* title;
    };
    const Case cases[] = {
        {"Overwrite writes the text here",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_SAVE),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_YES));
         },
         "(old)\n(typed)", false, "Kettova - a.ny"},
        {"Save As writes it elsewhere and leaves the file alone",
         [](auto& t) {
             // b.ny exists before the file dialog picks it; afterwards it must hold the editor's
             // text while a.ny keeps "(other)\n".
             WriteBytes(t.Path("b.ny"), "");
             wxTEST_DIALOG(t.p->Command(wxID_SAVE),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_NO),
                           ExpectFileDialog(t.Path("b.ny")));
             EXPECT_EQ("(old)\n(typed)", ReadBytes(t.Path("b.ny")));
         },
         "(other)\n", false, "Kettova - b.ny"},
        {"Cancel writes nothing",
         [](auto& t) {
             wxTEST_DIALOG(t.p->Command(wxID_SAVE),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_CANCEL));
         },
         "(other)\n", true, "Kettova - a.ny"},
        {"a change while the question is open is asked about again",
         [](auto& t) {
             // The first question's `meanwhile` rewrites a.ny to "(third)\n" before Yes takes
             // effect, so Save finds a newer change and asks again; Cancel then leaves "(third)\n"
             // on disk and the editor modified.
             wxTEST_DIALOG(t.p->Command(wxID_SAVE),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_YES,
                                                   [&t] { t.Rewrite("(third)\n"); }),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_CANCEL));
         },
         "(third)\n", true, "Kettova - a.ny"},
        {"Overwrite again after that writes",
         [](auto& t) {
             // The same, but Yes to the second question too: the editor's text replaces
             // "(third)\n".
             wxTEST_DIALOG(t.p->Command(wxID_SAVE),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_YES,
                                                   [&t] { t.Rewrite("(third)\n"); }),
                           ExpectOverwriteQuestion(kChangedOnDisk, wxID_YES));
         },
         "(old)\n(typed)", false, "Kettova - a.ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenA();
        Type("(typed)");
        Rewrite("(other)\n");
        c.save(*this);
        EXPECT_EQ(c.onDisk, OnDisk());
        EXPECT_EQ(c.modified, Script()->IsModified());
        // The title follows the file saved under, b.ny after Save As.
        EXPECT_EQ(c.title, w->GetTitle());
        if (!c.modified) {
            // What was written is known: the next focus and the next Save ask nothing.
            p->Activate();
            EXPECT_EQ("", p->FileNotice());
            Type("(more)");
            p->Command(wxID_SAVE);
            EXPECT_FALSE(Script()->IsModified());
        }
        Finish();
        // b.ny is removed so the next row's Save As starts without it; RemoveIfThere ignores a
        // missing file.
        RemoveIfThere(Path("b.ny"));
    }
}

TEST_F(DiskChangeTest, SaveAsksNothingWhenOnlyTheEditorChangedOrTheFileWentAway) {
    // Touched, and replaced by the same bytes: no question.
    OpenA();
    Type("(typed)");
    // Only the times change, to 2000000000 seconds, so this Save writes without asking.
    const timespec times[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, Path("a.ny").fn_str(), times, 0));
    p->Command(wxID_SAVE);
    EXPECT_EQ("(old)\n(typed)", OnDisk());
    // The rename brings back exactly the bytes just saved, so the next Save asks nothing either.
    ReplaceByRename("(old)\n(typed)");
    Type("(again)");
    p->Command(wxID_SAVE);
    EXPECT_EQ("(old)\n(typed)(again)", OnDisk());

    // Gone: Save writes it again without a question.
    RemoveIfThere(Path("a.ny"));
    // After the focus has seen the file gone, Save recreates it without a question and the notice
    // clears.
    p->Activate();
    p->Command(wxID_SAVE);
    EXPECT_EQ("(old)\n(typed)(again)", OnDisk());
    EXPECT_EQ("", p->FileNotice());
    Finish();
}

TEST_F(DiskChangeTest, RevertAndOpenKnowWhatTheyRead) {
    OpenA();
    Type("(typed)");
    Rewrite("(new)\n");
    // Yes reads the file's newer contents; the focus that follows finds no change and Save asks
    // nothing, which shows Revert recorded what it read.
    wxTEST_DIALOG(p->Command(wxID_REVERT_TO_SAVED), ExpectMessage(kUnsaved, "Warning", wxID_YES));
    EXPECT_EQ("(new)\n", Script()->GetValue());
    p->Activate();
    EXPECT_EQ("", p->FileNotice());
    Type("(typed)");
    p->Command(wxID_SAVE);
    EXPECT_EQ("(new)\n(typed)", OnDisk());

    // Another file opened: a change to the first one is none of the window's business now.
    WriteBytes(Path("b.ny"), "(b)\n");
    // Once b.ny is open through the file dialog, a later change to a.ny brings no notice and the
    // editor keeps b.ny's text.
    wxTEST_DIALOG(p->Command(wxID_OPEN), ExpectFileDialog(Path("b.ny")));
    Rewrite("(changed after)\n");
    p->Activate();
    EXPECT_EQ("", p->FileNotice());
    EXPECT_EQ("(b)\n", Script()->GetValue());
    Finish();
}

}  // namespace
