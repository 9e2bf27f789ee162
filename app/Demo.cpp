/*
 * Drives the host and the workbench without a user, the way a user would. RunDemo chooses the
 * module's "Kettova" menu item, finds the workbench by its window name and places it beside the
 * project window. When a script is given, it opens it through File > Open, with a modal-dialog
 * hook answering the file chooser, runs it through Run > Go, prints the new output and compares it
 * with an expected file. Between steps, Pump keeps the event loop turning for a fixed time so that
 * windows can appear and settle. Last, it saves a PNG of the screen area covering both windows.
 */
#include "app/Demo.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/HostSession.h"
#include "host/Commands.h"
#include "host/Project.h"
#include "host/audio/Clip.h"

namespace {

// Nothing signals that a window has appeared or settled, so the demo waits a fixed time while
// still handling events: Yield(true) processes pending events without recursing when a yield is
// already under way, ProcessIdle lets idle and update-UI handlers run, and the 10 ms sleep keeps
// the loop from spinning.
void Pump(int milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

// Skips `except`, hidden windows and windows queued for deletion; FindWorkbench passes the project
// window here, so the project can never be returned even if it carried the same name.
wxTopLevelWindow* FindShownWindowNamed(const wxString& name, const wxWindow* except) {
    for (wxWindow* win : wxTopLevelWindows) {
        auto* top = wxDynamicCast(win, wxTopLevelWindow);
        if (top && top != except && top->IsShown() && !top->IsBeingDeleted() &&
            top->GetName() == name) {
            return top;
        }
    }
    return nullptr;
}

// Plays the user in the file dialog: answers it with one chosen file. Any other dialog is
// a surprise in a run without a user: it is answered, and what it said goes to stderr.
class ChooseFile : public wxModalDialogHook {
  public:
    // The hook is registered on construction, so it answers every modal dialog shown while this
    // object lives; OpenAndRun keeps it inside a block around the Open command alone.
    explicit ChooseFile(const wxString& path) : mPath(path) { Register(); }
    // True only when the file dialog was answered and no other dialog came up, so a single
    // unexpected dialog makes OpenAndRun give up.
    bool Answered() const { return mAnswered && !mSurprised; }

  protected:
    // Called before each modal dialog is shown; returning any id other than wxID_NONE keeps the
    // dialog hidden and makes ShowModal return that id.
    int Enter(wxDialog* dialog) override {
        auto* files = wxDynamicCast(dialog, wxFileDialog);
        if (!files) {
            auto* box = wxDynamicCast(dialog, wxMessageDialog);
            fprintf(stderr, "sonavel: the workbench said: %s\n",
                    static_cast<const char*>(
                        (box ? box->GetMessage() : dialog->GetTitle()).utf8_str()));
            mSurprised = true;
            return wxID_CANCEL;
        }
        // GTK's chooser takes the file in asynchronously; give it the moment it needs.
        files->SetPath(mPath);
        const wxLongLong end = wxGetLocalTimeMillis() + 3000;
        // Polls for at most 3000 ms until the dialog reports the path back; after that it answers
        // OK with whatever path the dialog holds.
        while (files->GetPath() != mPath && wxGetLocalTimeMillis() < end) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        mAnswered = true;
        return wxID_OK;
    }

  private:
    wxString mPath;
    bool mAnswered = false;
    bool mSurprised = false;
};

// ProcessWindowEvent runs the window's handler before it returns, so the command, including any
// modal dialog it shows, has finished when Send returns; no menu item has to exist for the id.
void Send(wxWindow* window, int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

// False when the file cannot be opened or its bytes do not decode as UTF-8.
bool ReadUtf8(const wxString& path, wxString* text) {
    wxFFile file(path, "rb");
    return file.IsOpened() && file.ReadAll(text, wxConvUTF8);
}

// Opens `script` in the workbench and runs it; returns what the output view shows then.
bool OpenAndRun(wxTopLevelWindow* bench, const wxString& script, wxString* output) {
    {
        wxFileName file(script);
        // The chooser gets an absolute path with "~" and ".." resolved, so the path it reports
        // back can equal the one ChooseFile waits for.
        file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
        ChooseFile answer(file.GetFullPath());
        Send(bench, wxID_OPEN);
        // False both when no file dialog was shown and when another dialog interrupted the
        // command.
        if (!answer.Answered()) {
            fprintf(stderr, "sonavel: the script was not opened\n");
            return false;
        }
    }
    // Found by window name, since the host knows none of the workbench's control ids.
    auto* view = wxDynamicCast(wxWindow::FindWindowByName(kWorkbenchOutputName, bench), wxTextCtrl);
    if (!view) {
        fprintf(stderr, "sonavel: the workbench has no output view\n");
        return false;
    }
    const int go = FindMenuCommand(bench, "Run", "Go");
    if (go == wxNOT_FOUND) {
        fprintf(stderr, "sonavel: the workbench has no Run > Go command\n");
        return false;
    }
    // Text already in the view is remembered so that only what the run adds after it is returned;
    // with "ready\n" before and "ready\n1\n" after, the output is "1\n".
    const wxString before = view->GetValue();
    Pump(200);
    Send(bench, go);  // returns when the run has finished
    // Gives output that arrives after the run returns time to reach the view before it is read.
    Pump(300);
    *output = view->GetValue().Mid(before.length());
    return true;
}

}  // namespace

bool SaveWindowPicture(wxWindow* window, const wxString& path) {
    return SaveScreenPicture(window->GetScreenRect(), path);
}

// An empty rectangle fails before the screen is touched; otherwise the screen area at rect.x,
// rect.y is copied to the bitmap's origin.
bool SaveScreenPicture(const wxRect& rect, const wxString& path) {
    if (rect.IsEmpty()) {
        return false;
    }
    wxScreenDC screen;
    wxBitmap picture(rect.GetSize());
    wxMemoryDC memory(picture);
    if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) {
        return false;
    }
    // The bitmap is taken out of the memory DC before it is saved, because a bitmap selected into
    // a DC is not meant to be used elsewhere.
    memory.SelectObject(wxNullBitmap);
    return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

int FindMenuCommand(wxWindow* window, const wxString& menu, const wxString& item) {
    auto* frame = wxDynamicCast(window, wxFrame);
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    // wxNOT_FOUND as well for a window that is no frame or a frame without a menu bar.
    return bar ? bar->FindMenuItem(menu, item) : wxNOT_FOUND;
}

wxTopLevelWindow* FindWorkbench(HostSession& session) {
    return FindShownWindowNamed(kWorkbenchName, session.Project());
}

// Sends the id of the project's command named "Kettova" as a menu event to the project window;
// false when there is no project or no such command, as when the module did not load.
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

int RunDemo(HostSession& session, const DemoOptions& options) {
    // Lets the project window and the menus added by the module settle before the item is chosen.
    Pump(300);
    if (!ChooseModuleMenuItem(session)) {
        fprintf(stderr, "sonavel: the module added no \"Kettova\" menu item\n");
        return 1;
    }
    Pump(800);
    wxTopLevelWindow* bench = FindWorkbench(session);
    if (!bench) {
        fprintf(stderr, "sonavel: the workbench window did not appear\n");
        return 1;
    }
    // The project window on the left, the workbench beside it: the picture shows both.
    SonavelProject* project = session.Project();
    // The project takes x 0 to 600 and the workbench x 610 to 1270, both 540 tall, so the later
    // union is 1270 by 540 when the window manager keeps these places.
    project->SetSize(wxRect(0, 0, 600, 540));
    bench->SetSize(wxRect(610, 0, 660, 540));
    bench->Raise();
    int status = 0;
    if (!options.scriptPath.empty()) {
        wxString output;
        if (!OpenAndRun(bench, options.scriptPath, &output)) {
            return 1;
        }
        printf("--- output of %s ---\n%s", static_cast<const char*>(options.scriptPath.utf8_str()),
               static_cast<const char*>(output.utf8_str()));
        // Keeps the closing "---" on a line of its own when the output lacks a final newline.
        if (!output.EndsWith("\n")) {
            printf("\n");
        }
        printf("---\n");
        if (const ClipPtr clip = project->GetClip()) {
            printf("Project audio: %s; %g Hz, %d channel%s, %zu samples (%.3f s), peak %.4f\n",
                   static_cast<const char*>(clip->GetName().utf8_str()), clip->GetRate(),
                   clip->GetChannels(), clip->GetChannels() == 1 ? "" : "s", clip->GetFrames(),
                   clip->GetSeconds(), clip->GetPeak());
        } else {
            printf("Project audio: none\n");
        }
        wxString expected;
        if (!options.expectedPath.empty()) {
            if (!ReadUtf8(options.expectedPath, &expected)) {
                fprintf(stderr, "sonavel: cannot read %s\n",
                        static_cast<const char*>(options.expectedPath.utf8_str()));
                status = 1;
            } else if (output != expected) {
                fprintf(stderr, "sonavel: the run did not print what %s holds\n",
                        static_cast<const char*>(options.expectedPath.utf8_str()));
                status = 1;
            }
        }
    }
    Pump(500);
    const wxRect both = project->GetScreenRect().Union(bench->GetScreenRect());
    // Clipping to the display keeps the capture on screen; a union lying wholly off screen clips
    // to an empty rectangle, which SaveScreenPicture refuses.
    if (!SaveScreenPicture(both.Intersect(wxRect(wxGetDisplaySize())), options.picturePath)) {
        fprintf(stderr, "sonavel: could not save a picture of the workbench\n");
        return 1;
    }
    printf("Screenshot of the project window and the workbench: %s\n",
           static_cast<const char*>(options.picturePath.utf8_str()));
    // Still 1 here after a mismatched or unreadable expected file, even though the picture was
    // saved.
    return status;
}
