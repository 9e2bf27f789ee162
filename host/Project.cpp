#include "Project.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include <wx/menu.h>

#include "AudioIO.h"
#include "Commands.h"
#include "Effects.h"

AudioIO* gAudioIO = nullptr;

namespace {
SonavelProject* gActiveProject = nullptr;
int gProjectCount = 0;
std::vector<Effect*> gEffectsInProgress;
std::vector<SonavelProject*> gProjects;

// While a run is applied, the module disables the other windows, and the toolkit ignores the
// window manager's close request for a disabled window: the user could neither quit nor close
// the project. The request is seen here first, before the toolkit drops it, and goes to the
// project's close handler, which stops the runs and quits once they have returned.
gboolean OnDeleteEventEmitted(GSignalInvocationHint*, guint count, const GValue* values,
                              gpointer) {
    if (count == 0) {
        return TRUE;
    }
    const gpointer widget = g_value_get_object(&values[0]);
    for (SonavelProject* project : gProjects) {
        if (project->GetHandle() == widget && !project->IsEnabled() &&
            project->GetRunningEffects() > 0 && !project->IsBeingDeleted()) {
            project->Close(false);
            break;
        }
    }
    return TRUE;  // stay installed
}

void WatchCloseRequests() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0,
                                   OnDeleteEventEmitted, nullptr, nullptr);
    }
}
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
    gProjects.push_back(this);
    WatchCloseRequests();
}

SonavelProject::~SonavelProject() {
    gProjects.erase(std::find(gProjects.begin(), gProjects.end(), this));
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

void SonavelProject::StopRunningEffects() {
    for (Effect* effect : gEffectsInProgress) {
        effect->Stop();
    }
}
