#include "Demo.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "Commands.h"
#include "HostSession.h"
#include "Project.h"

namespace {

void Pump(int milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

wxTopLevelWindow* FindShownWindowTitled(const wxString& prefix, const wxWindow* except) {
    for (wxWindow* win : wxTopLevelWindows) {
        auto* top = wxDynamicCast(win, wxTopLevelWindow);
        if (top && top != except && top->IsShown() && top->GetTitle().StartsWith(prefix)) {
            return top;
        }
    }
    return nullptr;
}

}  // namespace

bool SaveWindowPicture(wxWindow* window, const wxString& path) {
    const wxRect rect = window->GetScreenRect();
    if (rect.IsEmpty()) {
        return false;
    }
    wxScreenDC screen;
    wxBitmap picture(rect.GetSize());
    wxMemoryDC memory(picture);
    if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) {
        return false;
    }
    memory.SelectObject(wxNullBitmap);
    return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

bool ChooseModuleMenuItem(HostSession& session) {
    SonavelProject* project = session.Project();
    const CommandManager::Entry* entry =
        project ? project->GetCommandManager()->FindByName("Kettova") : nullptr;
    if (!entry) {
        return false;
    }
    wxCommandEvent choose(wxEVT_MENU, entry->id);
    choose.SetEventObject(project);
    project->ProcessWindowEvent(choose);
    return true;
}

int RunDemo(HostSession& session, const wxString& picturePath) {
    Pump(300);
    if (!ChooseModuleMenuItem(session)) {
        fprintf(stderr, "sonavel: the module added no \"Kettova\" menu item\n");
        return 1;
    }
    Pump(800);
    wxTopLevelWindow* bench = FindShownWindowTitled("Kettova", session.Project());
    if (!bench) {
        fprintf(stderr, "sonavel: the workbench window did not appear\n");
        return 1;
    }
    bench->Raise();
    Pump(500);
    if (!SaveWindowPicture(bench, picturePath)) {
        fprintf(stderr, "sonavel: could not save a picture of the workbench\n");
        return 1;
    }
    printf("Screenshot of the workbench: %s\n", static_cast<const char*>(picturePath.utf8_str()));
    return 0;
}
