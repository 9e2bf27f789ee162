// The headless demonstration: opens the workbench the way a user would, takes a picture of
// it, and quits.
#pragma once

#include <wx/string.h>

class HostSession;
class wxRect;
class wxTopLevelWindow;
class wxWindow;

// The workbench as a user reaches it: the window and its panes by their window names, its
// commands by their labels in its menu bar. The host knows the module only through its two
// entry points, so it knows none of the workbench's numbers.
inline constexpr char kWorkbenchName[] = "kettova";
inline constexpr char kWorkbenchScriptName[] = "script";
inline constexpr char kWorkbenchOutputName[] = "output";

// The shown workbench window beside the session's project, or null.
wxTopLevelWindow* FindWorkbench(HostSession& session);
// The id of the item `item` of the menu `menu` in `window`'s menu bar, both labels without
// mnemonics and accelerators ("Run", "Go"); wxNOT_FOUND when there is none.
int FindMenuCommand(wxWindow* window, const wxString& menu, const wxString& item);

// Saves a PNG of `window` as it appears on the screen. Returns false when it cannot.
bool SaveWindowPicture(wxWindow* window, const wxString& path);
// Saves a PNG of the screen's `rect`.
bool SaveScreenPicture(const wxRect& rect, const wxString& path);

// Chooses the host menu item named "Kettova" of the session's project, as a click would.
bool ChooseModuleMenuItem(HostSession& session);

struct DemoOptions {
    wxString picturePath;   // where the PNG goes
    wxString scriptPath;    // a script to open in the workbench and run; empty: none
    wxString expectedPath;  // what that script must print; empty: anything
};

// Runs the demonstration inside the session's event loop: opens the workbench from the host
// menu, opens and runs the script the way a user would (File > Open, Run > Go), prints the
// output view's text, saves the picture. Returns the exit status: 0 only when everything
// worked and the run printed what was expected.
int RunDemo(HostSession& session, const DemoOptions& options);
