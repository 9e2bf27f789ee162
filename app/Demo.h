// The headless demonstration: opens the workbench the way a user would, takes a picture of
// it, and quits.
#pragma once

#include <wx/string.h>

class HostSession;
class wxWindow;

// Saves a PNG of `window` as it appears on the screen. Returns false when it cannot.
bool SaveWindowPicture(wxWindow* window, const wxString& path);

// Chooses the host menu item named "Kettova" of the session's project, as a click would.
bool ChooseModuleMenuItem(HostSession& session);

// Runs the demonstration inside the session's event loop; returns the exit status.
int RunDemo(HostSession& session, const wxString& picturePath);
