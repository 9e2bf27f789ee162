/*
 * Builds the project window (menus, a drawn Play/Stop toolbar, the waveform, a three-field status
 * bar) and keeps state shared by every project: the list of projects, the active one, a count that
 * creates the shared AudioIO with the first project and deletes it with the last, and the effects
 * being applied, each with its project. Every clip change goes through the ClipHistory and then
 * ShowClip, which refreshes the waveform and the clip field. Playback runs through Player, and a
 * timer polls its position until it stops. A GTK emission hook sends close requests for disabled
 * windows to the project's Close.
 */
#include "host/Project.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "host/AudioIO.h"
#include "host/Commands.h"
#include "host/Effects.h"
#include "host/ProjectStatusBar.h"
#include "host/audio/ClipHistory.h"
#include "host/audio/LongWork.h"
#include "host/audio/Player.h"
#include "host/audio/SoundFile.h"
#include "host/audio/WaveformView.h"

// Created with the first project, when still null, and deleted with the last, so it is null while
// no project exists.
AudioIO* gAudioIO = nullptr;

namespace {
SonavelProject* gActiveProject = nullptr;
// Counts live projects; only the changes 0 to 1 and 1 to 0 touch gAudioIO.
int gProjectCount = 0;
// Effects being applied, with the project each is applied to: a stop is for one project's runs.
struct EffectInProgress {
    SonavelProject* project;
    Effect* effect;
    // Lets std::find pick out a run's entry. Two runs of the same effect on the same project
    // compare equal, and removing either one leaves the count of entries right.
    bool operator==(const EffectInProgress& other) const {
        return project == other.project && effect == other.effect;
    }
};
// OnEffect pushes an entry before the apply call and erases it afterwards; StopRunningEffects
// reads the list in between.
std::vector<EffectInProgress> gEffectsInProgress;

// The transport's tool images, drawn here: a triangle for Play, a square for Stop.
wxBitmap TransportBitmap(bool play) {
    const int size = 16;
    wxBitmap bitmap(size, size, 32);
    bitmap.UseAlpha();
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxTRANSPARENT_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(40, 40, 40)));
        dc.SetBrush(wxBrush(play ? wxColour(40, 150, 60) : wxColour(60, 60, 60)));
        if (play) {
            // Points within the 16-pixel square: two left corners and the tip at the right middle
            // (14, 8).
            const wxPoint triangle[] = {{3, 2}, {14, 8}, {3, 14}};
            dc.DrawPolygon(3, triangle);
        } else {
            dc.DrawRectangle(3, 3, 10, 10);
        }
    }
    return bitmap;
}

// How often the play position moves on the waveform.
constexpr int kPlayTimerMs = 30;

// Every live project in creation order; the close hook searches it for the widget GTK names.
std::vector<SonavelProject*> gProjects;

// While a run is applied, the module disables the other windows, and the toolkit ignores the
// window manager's close request for a disabled window: the user could neither quit nor close
// the project. The request is seen here first, before the toolkit drops it, and goes to the
// project's close handler, which stops the runs and quits once they have returned.
gboolean OnDeleteEventEmitted(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    // With no instance argument there is no widget to match.
    if (count == 0) {
        return TRUE;
    }
    // The first value of an emission is the instance it is emitted on, here the window's widget.
    const gpointer widget = g_value_get_object(&values[0]);
    for (SonavelProject* project : gProjects) {
        // Only a disabled project with runs under way that is not already being deleted is closed
        // here; every other window gets the toolkit's usual handling.
        if (project->GetHandle() == widget && !project->IsEnabled() &&
            project->GetRunningEffects() > 0 && !project->IsBeingDeleted()) {
            // Not forced, so the window's close handler may still veto, as it could for a user's
            // close.
            project->Close(false);
            break;
        }
    }
    return TRUE;  // stay installed
}

void WatchCloseRequests() {
    // An emission hook serves every widget in the process, so one is added however many projects
    // are made.
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0,
                                   OnDeleteEventEmitted, nullptr, nullptr);
    }
}
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(SonavelProject, wxFrame)
    EVT_MENU(IDM_AUDIO_IMPORT, SonavelProject::OnImportAudio)
    EVT_MENU(IDM_AUDIO_EXPORT, SonavelProject::OnExportAudio)
    EVT_MENU(wxID_UNDO, SonavelProject::OnUndo)
    EVT_MENU(wxID_REDO, SonavelProject::OnRedo)
    EVT_MENU(IDM_AUDIO_PLAY, SonavelProject::OnPlay)
    EVT_MENU(IDM_AUDIO_STOP, SonavelProject::OnStop)
    EVT_CHAR_HOOK(SonavelProject::OnCharHook)
    EVT_TIMER(wxID_ANY, SonavelProject::OnPlayTimer)
    EVT_UPDATE_UI(IDM_AUDIO_EXPORT, SonavelProject::OnUpdateAudioItems)
    EVT_UPDATE_UI(wxID_UNDO, SonavelProject::OnUpdateAudioItems)
    EVT_UPDATE_UI(wxID_REDO, SonavelProject::OnUpdateAudioItems)
    EVT_UPDATE_UI(IDM_AUDIO_PLAY, SonavelProject::OnUpdateAudioItems)
    EVT_UPDATE_UI(IDM_AUDIO_STOP, SonavelProject::OnUpdateAudioItems)
wxEND_EVENT_TABLE()
    // clang-format on

    SonavelProject* GetActiveProject() {
    // Null until a project is made, and again once the active one is destroyed, unless
    // SetActiveProject names another.
    return gActiveProject;
}

void SetActiveProject(SonavelProject* project) {
    gActiveProject = project;
}

SonavelProject::SonavelProject(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(640, 420)),
      mCommandManager(std::make_unique<CommandManager>(this)),
      mHistory(std::make_unique<ClipHistory>()),
      mPlayer(std::make_unique<Player>()),
      mPlayTimer(this) {
    // The post-increment tests the count before this project. For example, going from 0 to 1
    // creates the AudioIO, and going from 1 to 2 does not.
    if (gProjectCount++ == 0 && !gAudioIO) {
        gAudioIO = new AudioIO;
    }
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(IDM_AUDIO_IMPORT, _("&Import Audio...\tCtrl+Shift+I"));
    file->Append(IDM_AUDIO_EXPORT, _("&Export Audio...\tCtrl+Shift+E"));
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit\tCtrl+Q");
    bar->Append(file, "&File");
    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, _("&Undo\tCtrl+Z"));
    edit->Append(wxID_REDO, _("&Redo\tCtrl+Y"));
    edit->AppendSeparator();
    edit->Append(wxID_PREFERENCES, "&Preferences...");
    bar->Append(edit, "&Edit");
    // The third menu is where modules put their commands.
    auto* tools = new wxMenu;
    bar->Append(tools, "&Tools");
    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About Sonavel");
    bar->Append(help, "&Help");
    SetMenuBar(bar);

    // Its tools carry the menu commands' IDs, so the same event handlers and update-UI rules serve
    // both the toolbar and the menus.
    wxToolBar* transport = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_HORZ_LAYOUT);
    transport->AddTool(IDM_AUDIO_PLAY, _("Play"), TransportBitmap(true),
                       _("Play the clip (Space)"));
    transport->AddTool(IDM_AUDIO_STOP, _("Stop"), TransportBitmap(false),
                       _("Stop playing (Space)"));
    transport->Realize();

    mWaveform = new WaveformView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(mWaveform, 1, wxEXPAND);
    SetSizer(sizer);

    CreateStatusBar(3);
    // The 130-pixel work field is fixed, and the message and clip fields share the rest equally.
    const int widths[] = {-1, -1, 130};
    GetStatusBar()->SetStatusWidths(3, widths);
    // The work field is a clock: read with the rest, never announced second by second.
    static_cast<ProjectStatusBar*>(GetStatusBar())->SetFieldAnnounced(kWorkField, false);
    // Needs both mWaveform and the status bar, so it comes after both are made; with no clip yet,
    // the clip field says so.
    ShowClip();
    // The first project becomes active by itself; later ones become active only through
    // SetActiveProject.
    if (!gActiveProject) {
        gActiveProject = this;
    }
    gProjects.push_back(this);
    WatchCloseRequests();
}

SonavelProject::~SonavelProject() {
    // Stops playback first, so that the busy flag is cleared while gAudioIO still exists.
    StopPlaying();
    // The constructor added this project, so find cannot return end here.
    gProjects.erase(std::find(gProjects.begin(), gProjects.end(), this));
    if (gActiveProject == this) {
        gActiveProject = nullptr;
    }
    // The last project to go deletes the shared AudioIO.
    if (--gProjectCount == 0) {
        delete gAudioIO;
        gAudioIO = nullptr;
    }
}

bool SonavelProject::OnEffect(const wxString& id, int flags) {
    Effect* effect = EffectManager::Get().GetEffect(id);
    if (!effect) {
        // An unknown id returns false and leaves the counters and the list untouched.
        return false;
    }
    // The count and the list entry bracket the apply call. A nested run is counted and can be
    // stopped too, and OnUpdateAudioItems disables Undo and Redo while the count is above zero.
    ++mRunningEffects;
    const EffectInProgress running{this, effect};
    gEffectsInProgress.push_back(running);
    // A set applier replaces Effect::Apply entirely.
    const bool ok = mApplier ? mApplier(*effect, *this) : effect->Apply(*this);
    // The entry is found again by value, because nested runs may have pushed and erased entries
    // meanwhile, so its position is not fixed.
    gEffectsInProgress.erase(
        std::find(gEffectsInProgress.begin(), gEffectsInProgress.end(), running));
    --mRunningEffects;
    return ok;
}

wxStatusBar* SonavelProject::OnCreateStatusBar(int number, long style, wxWindowID id,
                                               const wxString& name) {
    // The field count is set here because the bar is made without one.
    auto* bar = new ProjectStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

void SonavelProject::StopRunningEffects() {
    for (const EffectInProgress& running : gEffectsInProgress) {
        if (running.project == this) {
            // Only asks each effect to stop; its entry stays until its own OnEffect call returns.
            running.effect->Stop();
        }
    }
}

// ---- the clip ----

std::shared_ptr<const Clip> SonavelProject::GetClip() const {
    return mHistory->Current();
}

void SonavelProject::ShowClip() {
    const ClipPtr& clip = mHistory->Current();
    // Compares pointers. The same clip object keeps playback going, and a different one, even with
    // equal content, stops it before the waveform switches.
    if (mWaveform->GetClip() != clip) {
        StopPlaying();
        mWaveform->SetClip(clip);
    }
    SetStatusText(clip ? clip->Describe() : wxString(_("No audio")), kClipField);
}

void SonavelProject::ChangeClip(std::shared_ptr<const Clip> clip, const wxString& action) {
    // The recorded action is what the Undo and Redo menu texts name.
    mHistory->Push(std::move(clip), action);
    ShowClip();
}

void SonavelProject::StartWithClip(std::shared_ptr<const Clip> clip) {
    mHistory->Reset(std::move(clip));
    ShowClip();
}

bool SonavelProject::ImportAudio(const wxString& path, wxString* error, bool* cancelled) {
    ClipPtr clip;
    wxString why;
    LongWork work(this, _("Import Audio"),
                  wxString::Format(_("Importing %s..."), wxFileName(path).GetFullName()));
    // Run returns false when the user cancelled; the worker fills `clip` and `why` through the
    // reference captures.
    const bool whole = work.Run([&](const LongWork::Step& step) {
        clip = ReadSoundFile(path, &why, wxString(), step);
        // Making the clip's summary takes a moment too: a Cancel meanwhile still counts.
        if (clip && !step(clip->GetFrames(), clip->GetFrames())) {
            clip.reset();
        }
    });
    if (cancelled) {
        *cancelled = !whole;
    }
    // A cancel wins over both a failure and a result, and the clip is left unchanged. `error` must
    // not be null on this path or on the failure path below.
    if (!whole) {
        *error = wxString::Format(_("Import of %s cancelled; the audio is as it was."),
                                  "\"" + path + "\"");
        SetStatusText(*error, kMessageField);
        return false;
    }
    if (!clip) {
        *error = why;
        return false;
    }
    // Read before the move, because `clip` is empty afterwards.
    const size_t nonFinite = clip->GetNonFinite();
    ChangeClip(std::move(clip), _("Import"));
    wxString done = wxString::Format(_("Imported %s"), path);
    if (nonFinite > 0) {
        done += wxString::Format(
            _("; it holds %zu samples that are not finite numbers (NaN or infinity), marked "
              "across the waveform in orange"),
            nonFinite);
    }
    SetStatusText(done, kMessageField);
    return true;
}

bool SonavelProject::ExportAudio(const wxString& path, wxString* error, bool* cancelled) {
    const ClipPtr& clip = mHistory->Current();
    if (!clip) {
        *error = _("There is no audio to export.");
        return false;
    }
    SoundFileFormat format;
    // The format comes from the path's extension, and any other extension is refused before any
    // work starts.
    if (!FormatForPath(path, &format)) {
        *error = wxString::Format(
            _("Cannot export to \"%s\": choose a name ending in .wav (32-bit float) or "
              ".flac."),
            path);
        return false;
    }
    // Holds its own reference, so the clip being written stays alive whatever the history does
    // during the work.
    ClipPtr exported = clip;
    bool written = false;
    wxString why;
    LongWork work(this, _("Export Audio"),
                  wxString::Format(_("Exporting %s..."), wxFileName(path).GetFullName()));
    const bool whole = work.Run([&](const LongWork::Step& step) {
        written = WriteSoundFile(*exported, path, format, &why, step);
    });
    if (cancelled) {
        *cancelled = !whole;
    }
    // A cancelled run gets its own message, whatever `written` holds.
    if (!whole) {
        *error =
            wxString::Format(_("Export to %s cancelled; nothing was written."), "\"" + path + "\"");
        return false;
    }
    if (!written) {
        *error = why;
    }
    return written;
}

void SonavelProject::OnImportAudio(wxCommandEvent&) {
    // Upper-case patterns are listed too, so files named either way are offered.
    wxFileDialog dialog(this, _("Import Audio"), wxString(), wxString(),
                        _("Sound files (*.wav;*.aif;*.aiff;*.flac;*.ogg;*.oga)|"
                          "*.wav;*.WAV;*.aif;*.aiff;*.AIF;*.AIFF;*.flac;*.FLAC;*.ogg;*.oga;"
                          "*.OGG|All files (*)|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    wxString error;
    bool cancelled = false;
    if (!ImportAudio(dialog.GetPath(), &error, &cancelled)) {
        SetStatusText(error, kMessageField);
        // A cancel was the user's own choice, so it goes to the status bar only, with no error
        // box.
        if (!cancelled) {
            wxMessageBox(error, _("Import Audio"), wxOK | wxICON_ERROR, this);
        }
    }
}

void SonavelProject::OnExportAudio(wxCommandEvent&) {
    const ClipPtr& clip = mHistory->Current();
    if (!clip) {
        return;
    }
    wxFileDialog dialog(this, _("Export Audio"), wxString(), clip->GetName() + ".wav",
                        _("WAV, 32-bit float (*.wav)|*.wav|FLAC (*.flac)|*.flac"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    wxFileName name(dialog.GetPath());
    // A name typed without an extension gets one from the chosen filter: index 1 means FLAC, and
    // any other index means WAV. For example, "take" with the FLAC filter becomes "take.flac".
    if (!name.HasExt()) {
        name.SetExt(dialog.GetFilterIndex() == 1 ? "flac" : "wav");
    }
    wxString error;
    bool cancelled = false;
    if (ExportAudio(name.GetFullPath(), &error, &cancelled)) {
        SetStatusText(wxString::Format(_("Exported %s"), name.GetFullPath()), kMessageField);
    } else {
        SetStatusText(error, kMessageField);
        if (!cancelled) {
            wxMessageBox(error, _("Export Audio"), wxOK | wxICON_ERROR, this);
        }
    }
}

void SonavelProject::OnUndo(wxCommandEvent&) {
    // Undo returns false at the oldest state, and then nothing is redrawn.
    if (mHistory->Undo()) {
        ShowClip();
    }
}

void SonavelProject::OnRedo(wxCommandEvent&) {
    if (mHistory->Redo()) {
        ShowClip();
    }
}

void SonavelProject::OnUpdateAudioItems(wxUpdateUIEvent& event) {
    // Undo and Redo are disabled while any run of an effect on this project is under way.
    const bool idle = mRunningEffects == 0;
    switch (event.GetId()) {
        case wxID_UNDO: {
            const wxString action = mHistory->UndoAction();
            event.Enable(idle && mHistory->CanUndo());
            // The label names the change, e.g. the action "Import" gives "&Undo Import\tCtrl+Z".
            // The accelerator is appended each time because SetText replaces the whole label.
            event.SetText((action.empty() ? wxString(_("&Undo")) : _("&Undo ") + action) +
                          "\tCtrl+Z");
            break;
        }
        case wxID_REDO: {
            const wxString action = mHistory->RedoAction();
            event.Enable(idle && mHistory->CanRedo());
            event.SetText((action.empty() ? wxString(_("&Redo")) : _("&Redo ") + action) +
                          "\tCtrl+Y");
            break;
        }
        case IDM_AUDIO_EXPORT:
            event.Enable(mHistory->Current() != nullptr);
            break;
        case IDM_AUDIO_PLAY:
            // Play and Stop exclude each other: Play needs a clip and no playback, and Stop needs
            // playback.
            event.Enable(!mPlaying && mHistory->Current() != nullptr);
            break;
        case IDM_AUDIO_STOP:
            event.Enable(mPlaying);
            break;
    }
}

// ---- playback ----

bool SonavelProject::StartPlaying() {
    // Calling Play while already playing restarts from the beginning.
    StopPlaying();
    wxString error;
    // Position 0 is the clip's start. On failure the player's sentence goes to the message field
    // and nothing is marked as playing.
    if (!mPlayer->Play(mHistory->Current(), 0, &error)) {
        SetStatusText(error, kMessageField);
        return false;
    }
    mPlaying = true;
    if (gAudioIO) {
        // Marks the shared audio side busy while this project plays; StopPlaying clears the flag.
        gAudioIO->SetBusy(true);
    }
    mPlayTimer.Start(kPlayTimerMs);
    SetStatusText(_("Playing"), kMessageField);
    return true;
}

void SonavelProject::StopPlaying() {
    // The early return lets ShowClip and the destructor call this freely without clearing a busy
    // flag this project never set.
    if (!mPlaying) {
        return;
    }
    mPlayTimer.Stop();
    mPlayer->Stop();
    mPlaying = false;
    if (gAudioIO) {
        gAudioIO->SetBusy(false);
    }
    if (mWaveform) {
        mWaveform->SetPlayPosition(-1);
    }
}

void SonavelProject::OnPlay(wxCommandEvent&) {
    StartPlaying();
}

void SonavelProject::OnStop(wxCommandEvent&) {
    if (mPlaying) {
        StopPlaying();
        SetStatusText(_("Stopped"), kMessageField);
    }
}

void SonavelProject::OnCharHook(wxKeyEvent& event) {
    // Only a bare Space toggles playback. Space with any modifier, and every other key, goes on to
    // its usual handling through Skip.
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_NONE) {
        if (mPlaying) {
            StopPlaying();
            SetStatusText(_("Stopped"), kMessageField);
        } else {
            StartPlaying();
        }
        return;
    }
    event.Skip();
}

void SonavelProject::OnPlayTimer(wxTimerEvent&) {
    // A tick that arrives after StopPlaying does nothing.
    if (!mPlaying) {
        return;
    }
    // Every 30 ms the waveform follows the player. Once the player stops by itself, the playing
    // state is cleared and the end is reported.
    if (mPlayer->IsPlaying()) {
        mWaveform->SetPlayPosition(static_cast<long long>(mPlayer->GetPosition()));
        return;
    }
    StopPlaying();
    SetStatusText(_("Played to the end"), kMessageField);
}
