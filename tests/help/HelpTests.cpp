// Help while writing in the workbench window, against the installed Nyquist package: the hint
// in the status bar as the caret moves and keys are typed, F1 into the desktop's browser (a
// recorder stands in for it), completion by keys, and what is left when the package is gone.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include "bench/Settings.h"
#include "help/NyquistReference.h"
#include "tests/support/BenchTest.h"

namespace {

const std::string kManual = "/usr/share/doc/nyquist/doc";
const std::string kWords = "/usr/share/nyquist/jnyqide/NyquistWords.txt";

// The desktop's default browser, as GIO and xdg-open look for it, is a script that writes down
// every URL it is given. One for the whole program: GIO keeps what it read of the desktop's
// applications for the life of the process.
class BrowserRecorder {
  public:
    static BrowserRecorder& Get() {
        static BrowserRecorder recorder;
        return recorder;
    }
    void Clear() { std::ofstream(mLog, std::ios::trunc); }
    std::vector<std::string> Urls() const {
        std::ifstream in(mLog);
        std::vector<std::string> urls;
        for (std::string line; std::getline(in, line);) {
            urls.push_back(line);
        }
        return urls;
    }

  private:
    BrowserRecorder() {
        char folder[] = "/tmp/kettova-browser-XXXXXX";
        mFolder = mkdtemp(folder);
        mLog = mFolder + "/urls.txt";
        const std::string script = mFolder + "/browser.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << mLog << "'\n";
        chmod(script.c_str(), 0700);
        mkdir((mFolder + "/data").c_str(), 0700);
        mkdir((mFolder + "/data/applications").c_str(), 0700);
        mkdir((mFolder + "/config").c_str(), 0700);
        std::ofstream(mFolder + "/data/applications/kettova-test-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script
            << " %u\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n"
               "NoDisplay=true\n";
        std::ofstream(mFolder + "/config/mimeapps.list")
            << "[Default Applications]\ntext/html=kettova-test-browser.desktop\n";
        setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
        setenv("BROWSER", script.c_str(), 1);
        Clear();
    }
    ~BrowserRecorder() { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    std::string mFolder;
    std::string mLog;
};

const NyquistReference& Installed() {
    static const NyquistReference reference = NyquistReference::Read(kManual, kWords);
    return reference;
}

class HelpTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        if (access((kManual + "/indx.html").c_str(), R_OK) != 0) {
            GTEST_SKIP() << "the nyquist package is not installed";
        }
        BrowserRecorder::Get().Clear();
    }
    void Open() {
        w = MakeWindow();
        p = std::make_unique<KettovaProbe>(w);
        script = p->ScriptEditor();
        ASSERT_TRUE(Focus(script));
    }
    // The script with the caret at '^'.
    void Put(const std::string& withCaret) {
        std::string text = withCaret;
        const size_t caret = text.find('^');
        if (caret != std::string::npos) {
            text.erase(caret, 1);
        }
        script->SetValue(wxString::FromUTF8(text));
        script->SetInsertionPoint(long(caret == std::string::npos ? text.size() : caret));
        Settle();
    }
    // The hint once the reference has been read (it is read at the first need).
    wxString Hint() {
        EXPECT_TRUE(WaitFor([&] { return p->Help()->reference != nullptr; }, 10000));
        Settle();
        return p->StatusBar()->Hint();
    }
    std::string AccessibleBarName() const {
        AtkObject* bar = gtk_widget_get_accessible(GTK_WIDGET(p->StatusBar()->GetHandle()));
        const char* name = atk_object_get_name(bar);
        return name ? name : "";
    }
    // Presses `key` (with `modifiers`) through the display server, as a user does.
    static void Press(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        Settle();
    }
    static void Type(const char* text) {
        wxUIActionSimulator sim;
        sim.Text(text);
        Settle();
    }
    std::vector<std::string> WaitForUrls(size_t count) {
        WaitFor([&] { return BrowserRecorder::Get().Urls().size() >= count; }, 10000);
        return BrowserRecorder::Get().Urls();
    }
    bool WaitForList(bool open) {
        return WaitFor([&] { return p->CompletionOpen() == open; }, 5000);
    }

    Kettova* w = nullptr;
    std::unique_ptr<KettovaProbe> p;
    NyqTextCtrl* script = nullptr;
};

TEST_F(HelpTest, TheHintMarksTheArgumentAtTheCaret) {
    Open();
    struct Case {
        const char* script;
        const char* spoken;  // the hint in words; "" for none
        const char* bold;    // what is drawn bold; "" for nothing
    };
    const std::string osc = Installed().Find("osc")->signature.Text();
    const std::string save = Installed().Find("s-save")->signature.Text();
    const std::string with = " \u2014 argument: ";
    const std::vector<std::pair<std::string, Case>> cases = {
        {osc + with + "duration", {"(osc 60 ^", "", "duration"}},
        {osc, {"(o^sc 60)", "", ""}},
        {save + with + ":format", {"(s-save s :format ^", "", ":format format"}},
        {"(mix-all first &rest others)" + with + "others",
         {"(defun mix-all (first &rest others) first)\n(mix-all a b ^", "", "others"}},
        {"", {"(osc \"a string ^\")", "", ""}},
        {"", {"(no-such-function 1 ^", "", ""}},
    };
    for (const auto& [spoken, c] : cases) {
        SCOPED_TRACE(c.script);
        Put(c.script);
        // The script's definitions are found after a pause in the typing.
        WaitFor([&] { return !p->Help()->definitionsStale; });
        Settle();
        const wxString expected = wxString::FromUTF8(spoken);
        EXPECT_EQ(expected, Hint());
        // Once read, nothing waits for the reference any more.
        EXPECT_FALSE(p->Help()->referenceWait.IsRunning());
        EXPECT_EQ(c.bold, p->StatusBar()->Marked());
        // A screen reader reads the same, with the caret's place.
        const std::string name = AccessibleBarName();
        EXPECT_EQ(0u, name.rfind(expected.utf8_string(), 0)) << name;
        EXPECT_NE(std::string::npos, name.find("Ln ")) << name;
    }
}

TEST_F(HelpTest, TheHintFollowsTypingAndTheArrowsAndANewCallIsAnnounced) {
    Open();
    AtkObject* bar = gtk_widget_get_accessible(GTK_WIDGET(p->StatusBar()->GetHandle()));
    std::vector<std::string> announced;
    const gulong handler = g_signal_connect(
        bar, "announcement", G_CALLBACK(+[](AtkObject*, const char* text, gpointer said) {
            static_cast<std::vector<std::string>*>(said)->push_back(text ? text : "");
        }),
        &announced);
    Type("(osc 60 ");
    EXPECT_TRUE(WaitFor([&] { return Hint().EndsWith("argument: duration"); }));
    EXPECT_EQ("Ln 1, Col 9", p->StatusBar()->CaretText());
    Press(WXK_LEFT);
    Press(WXK_LEFT);
    EXPECT_TRUE(WaitFor([&] { return Hint().EndsWith("argument: pitch"); }));
    Press(WXK_END);
    Type("(lowpass8 s ");
    const Signature& lowpass8 = Installed().Find("lowpass8")->signature;
    EXPECT_TRUE(WaitFor([&] {
        return Hint().EndsWith(wxString::FromUTF8("argument: " + lowpass8.Params()[1].name));
    }));
    Type(")");
    EXPECT_TRUE(WaitFor([&] { return Hint().EndsWith("argument: table"); }));
    // Said once per call entered, not for each argument.
    ASSERT_EQ(3u, announced.size());
    EXPECT_EQ(0u, announced[0].rfind(Installed().Find("osc")->signature.Text() + " \u2014 ", 0));
    EXPECT_EQ(0u, announced[1].rfind("(lowpass8 ", 0));
    EXPECT_EQ(0u, announced[2].rfind("(osc ", 0));
    g_signal_handler_disconnect(bar, handler);
}

TEST_F(HelpTest, F1OpensTheManualAtTheWordsEntryOrGoesToTheScriptsDefinition) {
    Open();
    struct Case {
        const char* script;
        std::string url;  // empty: no browser; the caret goes to `caret`
        const char* label;
        long caret;
    };
    const Case cases[] = {
        // The anchor in the SAL line above the Lisp line, and one in the Lisp line itself.
        {"(o^sc 60)", Installed().ManualUrl("osc"), "Nyquist &Reference for \"osc\"\tF1", 0},
        {"(def^un sq (x) (* x x))", Installed().ManualUrl("defun"),
         "Nyquist &Reference for \"defun\"\tF1", 0},
        // No word at the caret: the call around it.
        {"(lowpass8 s ^ 100)", Installed().ManualUrl("lowpass8"),
         "Nyquist &Reference for \"lowpass8\"\tF1", 0},
        // A word the manual does not know: the index at the nearest term's heading.
        {"(lowpas^ 1)", "file://" + kManual + "/indx.html#index-L",
         "Nyquist &Reference for \"lowpas\"\tF1", 0},
        {"^", "file://" + kManual + "/indx.html", "Nyquist &Reference\tF1", 0},
        // The script's own function, even with the manual's name: its definition.
        {"(defun osc (f) f)\n(print (os^c 4))", "", "Nyquist &Reference for \"osc\"\tF1", 1},
    };
    size_t urls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Put(c.script);
        EXPECT_EQ(c.label, p->UpdatedLabel(IDM_HELP_REFERENCE));
        p->Command(IDM_HELP_REFERENCE);
        if (c.url.empty()) {
            EXPECT_EQ(c.caret, script->GetInsertionPoint());
            Settle();
            EXPECT_EQ(urls, BrowserRecorder::Get().Urls().size());
        } else {
            const std::vector<std::string> got = WaitForUrls(++urls);
            ASSERT_EQ(urls, got.size());
            // A page without an anchor may reach the browser as its path.
            EXPECT_TRUE(got.back() == c.url ||
                        (c.url.find('#') == std::string::npos && "file://" + got.back() == c.url))
                << got.back();
        }
    }
    // The key itself.
    Put("(hzo^sc 440)");
    Press(WXK_F1);
    const std::vector<std::string> got = WaitForUrls(++urls);
    ASSERT_EQ(urls, got.size());
    EXPECT_EQ(Installed().ManualUrl("hzosc"), got.back());
}

TEST_F(HelpTest, CompletionByKeys) {
    Open();
    // Ctrl+Space: the script's own names first, then those starting with what is typed, then
    // those holding it; Down and Enter insert the second, and one undo takes it back.
    Put("(defun lowpass-mine (s) s)\n(lowp^");
    WaitFor([&] { return !p->Help()->definitionsStale; });
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    EXPECT_EQ(p->Completion(), wxWindow::FindFocus());
    const std::vector<CompletionList::Row> rows = p->Completion()->Rows();
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ("lowpass-mine", rows[0].name);
    EXPECT_EQ("(lowpass-mine s)", rows[0].shown);
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].name.StartsWith("lowp")) << rows[i].name;
        const NyquistReference::Entry* entry = Installed().Find(rows[i].name.utf8_string());
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(entry->signature.Empty() ? entry->name : entry->signature.Text(),
                  rows[i].shown.utf8_string());
    }
    Press(WXK_DOWN);
    Press(WXK_RETURN);
    ASSERT_TRUE(WaitForList(false));
    EXPECT_EQ("(defun lowpass-mine (s) s)\n(" + rows[1].name, script->GetValue());
    EXPECT_EQ(script, wxWindow::FindFocus());
    EXPECT_EQ(script->GetLastPosition(), script->GetInsertionPoint());
    p->Command(wxID_UNDO);
    EXPECT_EQ("(defun lowpass-mine (s) s)\n(lowp", script->GetValue());

    // A part of a name finds every name holding it; Tab inserts the first.
    Put("(pass8^");
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    const std::vector<CompletionList::Row> holding = p->Completion()->Rows();
    ASSERT_FALSE(holding.empty());
    bool lowpass8 = false;
    for (const CompletionList::Row& row : holding) {
        EXPECT_NE(wxNOT_FOUND, row.name.Find("pass8")) << row.name;
        lowpass8 = lowpass8 || row.name == "lowpass8";
    }
    EXPECT_TRUE(lowpass8);
    Press(WXK_TAB);
    ASSERT_TRUE(WaitForList(false));
    EXPECT_EQ("(" + holding[0].name, script->GetValue());

    // Typing goes on into the script and narrows the list; Esc leaves what was typed.
    Put("(os^");
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    Type("c-");
    EXPECT_TRUE(WaitFor([&] { return script->GetValue() == "(osc-"; }));
    ASSERT_TRUE(p->CompletionOpen());
    for (const CompletionList::Row& row : p->Completion()->Rows()) {
        EXPECT_NE(wxNOT_FOUND, row.name.Find("osc-")) << row.name;
    }
    Press(WXK_BACK);
    EXPECT_TRUE(WaitFor([&] { return script->GetValue() == "(osc"; }));
    Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitForList(false));
    EXPECT_EQ("(osc", script->GetValue());
    EXPECT_EQ(script, wxWindow::FindFocus());

    // A character no name holds ends it and goes into the script.
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    Type(" ");
    ASSERT_TRUE(WaitForList(false));
    EXPECT_EQ("(osc ", script->GetValue());

    // Every name: the list holds the first ones, and a last row says how many more there are;
    // choosing that row inserts nothing.
    Put("(^");
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    const std::vector<CompletionList::Row> all = p->Completion()->Rows();
    ASSERT_GT(all.size(), 10u);
    EXPECT_EQ("", all.back().name);
    EXPECT_EQ(
        wxString::Format("%zu more: type more of the name", Installed().Size() + 1 - all.size()),
        all.back().shown);
    Press(WXK_END);
    Press(WXK_RETURN);
    EXPECT_TRUE(p->CompletionOpen());
    EXPECT_EQ("(", script->GetValue());
    Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitForList(false));

    // Clicking elsewhere closes it.
    Put("(os^");
    Press(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(WaitForList(true));
    ASSERT_TRUE(Focus(p->OutputView()));
    EXPECT_TRUE(WaitForList(false));
    EXPECT_EQ("(os", script->GetValue());
}

TEST_F(HelpTest, CompletionOpensByItselfAfterTwoCharactersAndAPause) {
    Open();
    Put("");
    Type("(lowp");
    ASSERT_TRUE(WaitForList(true));
    for (const CompletionList::Row& row : p->Completion()->Rows()) {
        EXPECT_NE(wxNOT_FOUND, row.name.Find("lowp")) << row.name;
    }
    // F1 on a row: that name's page.
    Press(WXK_DOWN);
    const wxString chosen = p->Completion()->SelectedName();
    Press(WXK_F1);
    const std::vector<std::string> got = WaitForUrls(1);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(Installed().ManualUrl(chosen.utf8_string()), got[0]);
    Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitForList(false));
    // One character, or a name not after '(' , is not enough.
    Put("");
    Type("(l");
    wxMilliSleep(800);
    Settle();
    EXPECT_FALSE(p->CompletionOpen());
    Put("");
    Type("(print lowp");
    wxMilliSleep(800);
    Settle();
    EXPECT_FALSE(p->CompletionOpen());
}

// The list is a real list control: a screen reader finds it, named, with each row's text.
TEST_F(HelpTest, AScreenReaderReadsTheCompletionList) {
    Open();
    Put("(hzos^");
    p->Command(IDM_COMPLETE_NAME);
    ASSERT_TRUE(WaitForList(true));
    AtkObject* list = gtk_widget_get_accessible(GTK_WIDGET(p->Completion()->GetConnectWidget()));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("Completions", std::string(atk_object_get_name(list)));
    std::vector<std::string> cells;
    for (int i = 0, n = atk_object_get_n_accessible_children(list); i < n; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(list, i);
        // The column's header, hidden, has no name.
        if (const char* name = child ? atk_object_get_name(child) : nullptr; name && *name) {
            cells.push_back(name);
        }
        if (child) {
            g_object_unref(child);
        }
    }
    std::vector<std::string> rows;
    for (const CompletionList::Row& row : p->Completion()->Rows()) {
        rows.push_back(row.shown.utf8_string());
    }
    EXPECT_EQ(rows, cells);
}

// Closed while the reference is being read, or with the list open: nothing is left behind, and
// the next window reads the reference again.
TEST_F(HelpTest, AWindowClosedAtTheWorstMomentLeavesNothingBehind) {
    Open();
    Put("(osc 60 ^");
    p->UpdateAll();  // the first need: the reading starts
    DestroyWindow(w);
    Open();
    Put("(os^");
    p->Command(IDM_COMPLETE_NAME);
    ASSERT_TRUE(WaitForList(true));
    DestroyWindow(w);
    Open();
    Put("(osc 60 ^");
    EXPECT_TRUE(Hint().EndsWith("argument: duration"));
}

TEST_F(HelpTest, WithoutTheInstalledPackageItSaysSoOnceAndTheScriptsOwnFunctionsStillHelp) {
    Store(settings::ManualFolder, "/nonexistent/doc");
    Store(settings::WordListFile, "/nonexistent/NyquistWords.txt");
    Open();
    Put("(osc 60 ^");
    const wxString missing = Hint();
    EXPECT_NE(wxNOT_FOUND, missing.Find(settings::ManualFolder.key)) << missing;
    EXPECT_NE(wxNOT_FOUND, missing.Find("/nonexistent/doc")) << missing;
    script->SetInsertionPoint(2);
    EXPECT_EQ(missing, Hint());
    Put("(defun twice (x) (* 2 x))\n(twice ^");
    WaitFor([&] { return !p->Help()->definitionsStale; });
    EXPECT_EQ(wxString::FromUTF8("(twice x) \u2014 argument: x"), Hint());
    // Said once: back in a call the manual would know, the field is empty.
    Put("(osc 60 ^");
    EXPECT_EQ("", Hint());
    p->Command(IDM_HELP_REFERENCE);
    EXPECT_NE(wxNOT_FOUND, p->StatusBar()->Hint().Find("manual was not found"));
    Settle();
    EXPECT_TRUE(BrowserRecorder::Get().Urls().empty());
    Put("(defun twice (x) (* 2 x))\n(tw^");
    p->Command(IDM_COMPLETE_NAME);
    ASSERT_TRUE(WaitForList(true));
    ASSERT_EQ(1u, p->Completion()->Rows().size());
    EXPECT_EQ("twice", p->Completion()->Rows()[0].name);
}

}  // namespace
