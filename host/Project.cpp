#include "Project.h"

#include <algorithm>
#include <vector>

#include <wx/menu.h>

#include "AudioIO.h"
#include "Commands.h"
#include "Effects.h"
#include "ProjectStatusBar.h"

AudioIO* gAudioIO = nullptr;

namespace {
SonavelProject* gActiveProject = nullptr;
int gProjectCount = 0;
std::vector<Effect*> gEffectsInProgress;
}  // namespace

SonavelProject* GetActiveProject() { return gActiveProject; }

void SetActiveProject(SonavelProject* project) { gActiveProject = project; }

SonavelProject::SonavelProject(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(640, 420)),
      mCommandManager(std::make_unique<CommandManager>(this)) {
    if (gProjectCount++ == 0 && !gAudioIO) {
        gAudioIO = new AudioIO;
    }
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(wxID_EXIT, "E&xit\tCtrl+Q");
    bar->Append(file, "&File");
    auto* edit = new wxMenu;
    edit->Append(wxID_PREFERENCES, "&Preferences...");
    bar->Append(edit, "&Edit");
    // The third menu is where modules put their commands.
    auto* tools = new wxMenu;
    bar->Append(tools, "&Tools");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About Sonavel");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    CreateStatusBar();
    if (!gActiveProject) {
        gActiveProject = this;
    }
}

SonavelProject::~SonavelProject() {
    if (gActiveProject == this) {
        gActiveProject = nullptr;
    }
    if (--gProjectCount == 0) {
        delete gAudioIO;
        gAudioIO = nullptr;
    }
}

bool SonavelProject::OnEffect(const wxString& id, int flags) {
    Effect* effect = EffectManager::Get().GetEffect(id);
    if (!effect) {
        return false;
    }
    ++mRunningEffects;
    gEffectsInProgress.push_back(effect);
    const bool ok = mApplier ? mApplier(*effect, *this) : effect->Apply(*this);
    gEffectsInProgress.erase(
        std::find(gEffectsInProgress.begin(), gEffectsInProgress.end(), effect));
    --mRunningEffects;
    return ok;
}

wxStatusBar* SonavelProject::OnCreateStatusBar(int number, long style, wxWindowID id,
                                               const wxString& name) {
    auto* bar = new ProjectStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void SonavelProject::StopRunningEffects() {
    for (Effect* effect : gEffectsInProgress) {
        effect->Stop();
    }
}
