// The module's entry points as the host calls them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "host/Commands.h"
#include "host/Prefs.h"
#include "host/Project.h"
#include "module/ModuleEntry.h"
#include "tests/support/WxTest.h"

namespace {

// Each test gets a fresh project made active. TearDown dispatches the shutdown notice before the
// active project is cleared, so the module releases its window while the project is still there.
class ModuleTest : public WxTest {
  protected:
    void SetUp() override {
        WxTest::SetUp();
        project = new SonavelProject("project");
        SetActiveProject(project);
    }
    void TearDown() override {
        ModuleDispatch(ModuleNoticeShutdown);
        SetActiveProject(nullptr);
        WxTest::TearDown();
    }

    // Registration appends its items to the menu at index 2 of the project's menu bar.
    wxMenu* ThirdMenu() const { return project->GetMenuBar()->GetMenu(2); }

    // Counts only Kettova top-level windows that aren't already being deleted, since a destroyed
    // wx top-level window stays in wxTopLevelWindows until its deletion runs.
    int CountWindows() const {
        int n = 0;
        for (wxWindow* win : wxTopLevelWindows) {
            n += (dynamic_cast<Kettova*>(win) != nullptr && !win->IsBeingDeleted()) ? 1 : 0;
        }
        return n;
    }

    // Acts like choosing the menu item: a wxEVT_MENU event with the entry's id, processed by the
    // project window.
    void Choose(const CommandManager::Entry& entry) {
        wxCommandEvent event(wxEVT_MENU, entry.id);
        project->ProcessWindowEvent(event);
    }

    SonavelProject* project = nullptr;
};

// The version must be a static string, so two calls give the same pointer.
TEST_F(ModuleTest, VersionIsTheSameStaticStringEveryCall) {
    const wchar_t* first = GetVersionString();
    EXPECT_STREQ(L"2.1.3", first);
    EXPECT_EQ(first, GetVersionString());
}

// The host out there sends these numbers; the names must keep them.
static_assert(ModuleNoticeShutdown == 3 && ModuleNoticeMenusReady == 4 &&
              ModuleNoticeMenusRebuilt == 6);

// Every code answers 1, and only 4 and 6 add items, two each. Code 3 comes before any registration
// here, so it has nothing to undo.
TEST_F(ModuleTest, DispatchAnswersOneAndActsOnlyOnThreeFourAndSix) {
    struct Case {
        int code;
        bool addsItem;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false},
                          {5, false}, {7, false}, {4, true},  {6, true}};
    size_t items = ThirdMenu()->GetMenuItemCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(1, ModuleDispatch(c.code));
        const size_t now = ThirdMenu()->GetMenuItemCount();
        EXPECT_EQ(c.addsItem ? items + 2 : items, now);
        items = now;
    }
}

TEST_F(ModuleTest, RegistrationAppendsSeparatorAndItemBoundToTheWindow) {
    ASSERT_EQ(1, ModuleDispatch(ModuleNoticeMenusReady));
    wxMenu* menu = ThirdMenu();
    const size_t n = menu->GetMenuItemCount();
    ASSERT_GE(n, 2u);
    EXPECT_TRUE(menu->FindItemByPosition(n - 2)->IsSeparator());
    EXPECT_EQ("&Kettova...", menu->FindItemByPosition(n - 1)->GetItemLabel());

    const CommandManager* commands = project->GetCommandManager();
    const CommandManager::Entry* entry = commands->FindByName("Kettova");
    ASSERT_NE(nullptr, entry);
    // The entry itself carries NoFlagsSpecified as flags and mask, while the manager's defaults
    // remain AudioIONotBusyFlag and CurrentMenu is null.
    EXPECT_EQ(NoFlagsSpecified, entry->flags);
    EXPECT_EQ(NoFlagsSpecified, entry->mask);
    EXPECT_EQ(AudioIONotBusyFlag, commands->GetDefaultFlags());
    EXPECT_EQ(AudioIONotBusyFlag, commands->GetDefaultMask());
    EXPECT_EQ(nullptr, commands->CurrentMenu());
    // The command manager's reference is the only one left.
    EXPECT_EQ(1, entry->callback.use_count());

    // Registration creates the window hidden, and only the command shows it.
    ASSERT_NE(nullptr, gKettovaWindow);
    EXPECT_FALSE(gKettovaWindow->IsShown());
    Choose(*entry);
    EXPECT_TRUE(gKettovaWindow->IsShown());
    // Choosing it again while visible changes nothing.
    Choose(*entry);
    EXPECT_TRUE(gKettovaWindow->IsShown());
    EXPECT_EQ(1, CountWindows());
}

// The rebuilt menu gets a second separator and entry, and both entries open the window made by the
// first notice.
TEST_F(ModuleTest, FourThenSixGivesTwoItemsCallingOneWindow) {
    ModuleDispatch(ModuleNoticeMenusReady);
    Kettova* window = gKettovaWindow;
    ModuleDispatch(ModuleNoticeMenusRebuilt);
    EXPECT_EQ(window, gKettovaWindow);
    const auto& entries = project->GetCommandManager()->GetEntries();
    ASSERT_EQ(2u, entries.size());
    int separators = 0;
    for (wxMenuItem* item : ThirdMenu()->GetMenuItems()) {
        separators += item->IsSeparator() ? 1 : 0;
    }
    EXPECT_EQ(2, separators);
    Choose(entries[1]);
    EXPECT_TRUE(window->IsShown());
    // Hidden again so that the first entry has to show it.
    window->Hide();
    Choose(entries[0]);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(1, CountWindows());
}

TEST_F(ModuleTest, ThreeBeforeAnyRegistrationDoesNothing) {
    EXPECT_EQ(1, ModuleDispatch(ModuleNoticeShutdown));
    EXPECT_EQ(nullptr, gKettovaWindow);
    EXPECT_EQ(0, CountWindows());
}

// Shutdown clears gKettovaWindow at once, but the window goes away only later, so the count is
// polled. A new registration then makes a second window, and the command manager holds two
// entries.
TEST_F(ModuleTest, FourThreeFourMakesASecondWindowAfterTheFirstIsGone) {
    ModuleDispatch(ModuleNoticeMenusReady);
    Kettova* first = gKettovaWindow;
    ModuleDispatch(ModuleNoticeShutdown);
    EXPECT_EQ(nullptr, gKettovaWindow);
    EXPECT_TRUE(WaitFor([&] { return CountWindows() == 0; }));
    // The destructor wrote the settings.
    EXPECT_TRUE(gPrefs->HasEntry(settings::WindowMaximized.key));
    ModuleDispatch(ModuleNoticeMenusReady);
    ASSERT_NE(nullptr, gKettovaWindow);
    EXPECT_EQ(1, CountWindows());
    EXPECT_EQ(2u, project->GetCommandManager()->GetEntries().size());
    (void)first;
}

// Without an active project, both menu notices still answer 1 but add no item and make no window.
TEST_F(ModuleTest, NoActiveProjectChangesNothing) {
    SetActiveProject(nullptr);
    const size_t items = ThirdMenu()->GetMenuItemCount();
    EXPECT_EQ(1, ModuleDispatch(ModuleNoticeMenusReady));
    EXPECT_EQ(1, ModuleDispatch(ModuleNoticeMenusRebuilt));
    EXPECT_EQ(nullptr, gKettovaWindow);
    EXPECT_EQ(items, ThirdMenu()->GetMenuItemCount());
}

// The module file as the host's loader sees it: nothing but the two entry points.
TEST(ModuleFile, ExportsExactlyTheTwoEntryPoints) {
    // nm -D --defined-only lists the dynamic symbols the module defines, one per line, with the
    // name after the last space.
    const std::string command = std::string("nm -D --defined-only '") + KETTOVA_MODULE + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::vector<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const size_t space = text.find_last_of(' ');
        // The length runs from after the space to the last character that isn't a line end. For
        // "0000000000001139 T ModuleDispatch\n" the space is at 18 and the name's last byte at 32,
        // so the name is 14 bytes.
        names.push_back(text.substr(space + 1, text.find_last_not_of("\r\n") - space));
    }
    // pclose returns 0 only when nm exited with status 0.
    EXPECT_EQ(0, pclose(pipe));
    // Sorted because the order of nm's listing is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"GetVersionString", "ModuleDispatch"}), names);
}

}  // namespace
