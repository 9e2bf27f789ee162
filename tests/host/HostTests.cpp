// The stand-in host's interface library: dialogs built row by row, the effect registry,
// projects applying and stopping effects, and the command manager's menus.
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "host/AudioIO.h"
#include "host/Commands.h"
#include "host/Effects.h"
#include "host/Project.h"
#include "host/ShuttleGui.h"
#include "tests/support/WxTest.h"

namespace {

using HostTest = WxTest;

TEST_F(HostTest, ShuttleGuiBuildsTheRowsItIsToldTo) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout");
    auto* panel = new wxPanel(frame);
    {
        // The block ends S's lifetime before the frame's sizers are inspected below.
        ShuttleGui S(frame, eIsCreating);
        S.StartHorizontalLay(wxEXPAND, 1);
        S.AddSpace(5, 1);
        // The panel added next takes proportion 1, as inner item 1 shows.
        S.Prop(1);
        S.AddWindow(panel, wxEXPAND);
        S.AddSpace(5, 1);
        S.EndHorizontalLay();
        S.AddSpace(1, 5);
    }
    wxSizer* top = frame->GetSizer();
    ASSERT_NE(nullptr, top);
    // The top sizer holds the horizontal row and then the 1 by 5 spacer added after
    // EndHorizontalLay.
    ASSERT_EQ(2u, top->GetItemCount());
    wxSizerItem* row = top->GetItem(size_t(0));
    ASSERT_TRUE(row->IsSizer());
    EXPECT_EQ(1, row->GetProportion());
    EXPECT_TRUE(row->GetFlag() & wxEXPAND);
    EXPECT_EQ(wxHORIZONTAL, static_cast<wxBoxSizer*>(row->GetSizer())->GetOrientation());
    EXPECT_EQ(wxSize(1, 5), top->GetItem(size_t(1))->GetSpacer());

    wxSizer* inner = row->GetSizer();
    ASSERT_EQ(3u, inner->GetItemCount());
    EXPECT_EQ(wxSize(5, 1), inner->GetItem(size_t(0))->GetSpacer());
    EXPECT_EQ(0, inner->GetItem(size_t(0))->GetProportion());
    EXPECT_EQ(panel, inner->GetItem(size_t(1))->GetWindow());
    EXPECT_EQ(1, inner->GetItem(size_t(1))->GetProportion());
    EXPECT_TRUE(inner->GetItem(size_t(1))->GetFlag() & wxEXPAND);
    // Prop applies to one addition only.
    EXPECT_EQ(0, inner->GetItem(size_t(2))->GetProportion());
    // Destroying the frame also takes the panel, which is its child.
    frame->Destroy();
}

// Destructions are counted through an int the test owns, so a test can see whether the registry
// deleted an effect. Apply records how many effects its project counts as running, then stops
// them, and that stop reaches this effect's Stop.
class CountingEffect : public Effect {
  public:
    CountingEffect(const wxString& name, int* deaths) : mName(name), mDeaths(deaths) {}
    ~CountingEffect() override { ++*mDeaths; }
    wxString GetName() const override { return mName; }
    bool Apply(SonavelProject& project) override {
        runningSeen = project.GetRunningEffects();
        project.StopRunningEffects();
        return true;
    }
    void Stop() override { ++stops; }
    int runningSeen = -1;
    int stops = 0;

  private:
    wxString mName;
    int* mDeaths;
};

// Two effects with the same name get distinct ids. Removing one leaves the other reachable, and
// deaths stays 0, so registering and unregistering delete neither effect.
TEST_F(HostTest, RegistryNamesEffectsWithoutOwningThem) {
    int deaths = 0;
    auto a = std::make_unique<CountingEffect>("Kettova", &deaths);
    auto b = std::make_unique<CountingEffect>("Kettova", &deaths);
    EffectManager& registry = EffectManager::Get();
    const size_t before = registry.Count();
    const wxString& idA = registry.RegisterEffect(a.get());
    const wxString& idB = registry.RegisterEffect(b.get());
    EXPECT_NE(idA, idB);
    EXPECT_EQ(a.get(), registry.GetEffect(idA));
    EXPECT_EQ(b.get(), registry.GetEffect(idB));
    // The very reference that came back is accepted, though it names the registry's own key.
    registry.UnregisterEffect(idA);
    EXPECT_EQ(b.get(), registry.GetEffect(idB));
    registry.UnregisterEffect(idB);
    EXPECT_EQ(before, registry.Count());
    EXPECT_EQ(0, deaths);
}

TEST_F(HostTest, ProjectAppliesARegisteredEffectAndCanStopIt) {
    auto* project = new SonavelProject("p");
    int deaths = 0;
    CountingEffect effect("E", &deaths);
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    // Inside Apply the project counts one running effect, and the stop Apply calls reaches this
    // effect; afterwards none are running.
    EXPECT_TRUE(project->OnEffect(id, 0));
    EXPECT_EQ(1, effect.runningSeen);
    EXPECT_EQ(1, effect.stops);
    EXPECT_EQ(0, project->GetRunningEffects());
    EffectManager::Get().UnregisterEffect(id);
    // An id that was never registered, or has been unregistered, makes OnEffect return false.
    EXPECT_FALSE(project->OnEffect("no such effect", 0));
    ASSERT_NE(nullptr, gAudioIO);
    EXPECT_FALSE(gAudioIO->IsBusy());
    project->Destroy();
}

// Stops another project's runs from inside its own.
class StopOtherEffect : public CountingEffect {
  public:
    StopOtherEffect(SonavelProject* other, int* deaths)
        : CountingEffect("S", deaths), mOther(other) {}
    bool Apply(SonavelProject& project) override {
        mOther->StopRunningEffects();
        stopsAfterOther = stops;
        project.StopRunningEffects();
        return true;
    }
    int stopsAfterOther = -1;

  private:
    SonavelProject* mOther;
};

TEST_F(HostTest, StoppingAProjectsEffectsLeavesOtherProjectsRunsAlone) {
    auto* project = new SonavelProject("p");
    auto* other = new SonavelProject("q");
    int deaths = 0;
    StopOtherEffect effect(other, &deaths);
    const wxString& id = EffectManager::Get().RegisterEffect(&effect);
    EXPECT_TRUE(project->OnEffect(id, 0));
    EXPECT_EQ(0, effect.stopsAfterOther);
    EXPECT_EQ(1, effect.stops);
    EffectManager::Get().UnregisterEffect(id);
    other->Destroy();
    project->Destroy();
}

class Recorder : public CommandFunctor {
  public:
    // The index the command manager passes is kept, so a test can see which item was chosen.
    void operator()(int index, const wxEvent*) override { calls.push_back(index); }
    std::vector<int> calls;
};

TEST_F(HostTest, CommandManagerAppendsToTheCurrentMenuAndCallsTheFunctor) {
    auto* project = new SonavelProject("p");
    CommandManager* commands = project->GetCommandManager();
    wxMenu* menu = project->GetMenuBar()->GetMenu(2);
    const size_t before = menu->GetMenuItemCount();
    auto recorder = std::make_shared<Recorder>();

    commands->AddItem(L"Lost", L"No menu", recorder, AlwaysEnabledFlag, AlwaysEnabledFlag);
    // Before any current menu is set, AddItem adds nothing to the menu.
    EXPECT_EQ(before, menu->GetMenuItemCount());

    commands->SetCurrentMenu(menu);
    commands->AddSeparator();
    commands->AddItem(L"First", L"&First", recorder, AlwaysEnabledFlag, AlwaysEnabledFlag);
    commands->AddItem(L"Second", L"&Second", recorder, AlwaysEnabledFlag, AlwaysEnabledFlag);
    commands->ClearCurrentMenu();
    // The separator and two items are appended after the menu's existing items.
    ASSERT_EQ(before + 3, menu->GetMenuItemCount());
    EXPECT_EQ("&Second", menu->FindItemByPosition(before + 2)->GetItemLabel());
    // The three references are the local pointer plus one each for First and Second; the item
    // added with no menu keeps none.
    EXPECT_EQ(3, recorder.use_count());

    wxCommandEvent choose(wxEVT_MENU, commands->FindByName("Second")->id);
    project->ProcessWindowEvent(choose);
    // The menu event goes through the project and calls the functor once, with index 1 for Second.
    EXPECT_EQ(std::vector<int>{1}, recorder->calls);
    project->Destroy();
}

}  // namespace
