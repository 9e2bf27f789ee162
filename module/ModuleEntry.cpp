/*
 * Implements the module's two exported entry points. The version query returns a static string.
 * The dispatcher adds a menu item for the workbench window when the host says menus are ready or
 * rebuilt, and destroys that window at shutdown. The window is created at the first registration
 * and reused by every rebuild after it.
 */
#include "module/ModuleEntry.h"

#include <memory>

#include <wx/intl.h>
#include <wx/menu.h>

#include "bench/Kettova.h"
#include "host/Commands.h"
#include "host/ModuleContract.h"
#include "host/Project.h"
#include "module/VoidFunctor.h"

Kettova* gKettovaWindow = nullptr;

namespace {

void RegisterMenuItem() {
    SonavelProject* project = GetActiveProject();
    if (!project) {
        return;
    }
    wxMenuBar* bar = project->GetMenuBar();
    CommandManager* commands = project->GetCommandManager();
    // The item goes into the third menu (index 2), so a bar with fewer than three menus is left
    // untouched.
    if (!bar || bar->GetMenuCount() < 3 || !commands) {
        return;
    }
    commands->SetCurrentMenu(bar->GetMenu(2));
    commands->AddSeparator();
    commands->SetDefaultFlags(AudioIONotBusyFlag, AudioIONotBusyFlag);
    if (!gKettovaWindow) {
        gKettovaWindow = new Kettova();
    }
    const wxString label = wxGetTranslation(L"&Kettova...");
    std::shared_ptr<CommandFunctor> functor =
        std::make_shared<VoidFunctor<Kettova>>(gKettovaWindow, &Kettova::ShowFromMenu);
    commands->AddItem(L"Kettova", label.wc_str(), functor, NoFlagsSpecified, NoFlagsSpecified);
    functor.reset();
    commands->ClearCurrentMenu();
}

}  // namespace

extern "C" const wchar_t* GetVersionString() {
    static const wchar_t version[] = L"2.1.3";
    return version;
}

extern "C" int ModuleDispatch(int code) {
    switch (code) {
        case ModuleNoticeShutdown:
            if (gKettovaWindow) {
                gKettovaWindow->Destroy();
                gKettovaWindow = nullptr;
            }
            break;
        case ModuleNoticeMenusReady:
        case ModuleNoticeMenusRebuilt:
            RegisterMenuItem();
            break;
        default:
            break;
    }
    // Every code, known or not, gets 1.
    return 1;
}
