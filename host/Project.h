// The active project: the host's document window with its menu bar, its command manager,
// the one operation that applies an effect to it, and its one audio clip (shown as a
// waveform, played, imported, exported, with undo).
#pragma once

#include <functional>
#include <memory>

#include <wx/frame.h>
#include <wx/timer.h>

#include "host/HostApi.h"

class ClipHistory;
class CommandManager;
class Effect;
class Player;
class WaveformView;
class Clip;
class wxKeyEvent;
class wxUpdateUIEvent;

// The project window's own commands.
enum {
    IDM_AUDIO_IMPORT = 21000,
    IDM_AUDIO_EXPORT,
    IDM_AUDIO_PLAY,
    IDM_AUDIO_STOP,
};

class SONAVEL_API SonavelProject : public wxFrame {
  public:
    explicit SonavelProject(const wxString& title);
    ~SonavelProject() override;

    CommandManager* GetCommandManager() { return mCommandManager.get(); }

    // Applies the registered effect `id` and returns when it has finished. The toolkit's
    // events are dispatched meanwhile, so the caller's windows stay alive and responsive.
    bool OnEffect(const wxString& id, int flags);

    // Replaces how OnEffect applies an effect (by default: Effect::Apply). Lets the host
    // program, or a test standing in for the audio side, take over; an empty function goes
    // back to the default.
    using EffectApplier = std::function<bool(Effect& effect, SonavelProject& project)>;
    void SetEffectApplier(EffectApplier applier) { mApplier = std::move(applier); }

    // How many OnEffect calls are under way (runs can nest: Go again after Stop).
    int GetRunningEffects() const { return mRunningEffects; }
    // Asks every effect that is being applied to this project to stop.
    void StopRunningEffects();

    // ---- the clip (Project.cpp) ----
    // The clip, or null when the project holds no audio.
    std::shared_ptr<const Clip> GetClip() const;
    // Makes `clip` the project's clip after the change `action` ("Import", an effect's name),
    // which Edit > Undo can take back.
    void ChangeClip(std::shared_ptr<const Clip> clip, const wxString& action);
    // Makes `clip` the project's clip with nothing to undo (a project that starts with it).
    void StartWithClip(std::shared_ptr<const Clip> clip);
    // Reads the sound file at `path` and makes it the clip (an undoable change); the status
    // bar says so, and how many samples are not finite numbers, when any are. On failure
    // returns false with a sentence in `error`; the clip stays as it was. A long import shows
    // its progress with Cancel; a cancelled one sets `cancelled` (may be null).
    bool ImportAudio(const wxString& path, wxString* error, bool* cancelled = nullptr);
    // Writes the clip to `path`: WAV (32-bit float) or FLAC, by the extension. A long export
    // shows its progress with Cancel; a cancelled one leaves the file at `path` as it was.
    bool ExportAudio(const wxString& path, wxString* error, bool* cancelled = nullptr);
    ClipHistory& GetHistory() { return *mHistory; }
    WaveformView* GetWaveformView() const { return mWaveform; }

    // ---- playback (Project.cpp) ----
    // Plays the clip from its start; false (and the status bar says why) when it cannot.
    bool StartPlaying();
    void StopPlaying();
    bool IsPlaying() const { return mPlaying; }

    // The status bar's fields: messages, what the project holds, and how long the work under
    // way (a run) has taken.
    static constexpr int kMessageField = 0;
    static constexpr int kClipField = 1;
    static constexpr int kWorkField = 2;

    // The status bar is the project's own: it also tells assistive technologies what it shows.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;

  private:
    void ShowClip();
    void OnImportAudio(wxCommandEvent& event);
    void OnExportAudio(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnPlay(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPlayTimer(wxTimerEvent& event);
    void OnUpdateAudioItems(wxUpdateUIEvent& event);

    std::unique_ptr<CommandManager> mCommandManager;
    EffectApplier mApplier;
    int mRunningEffects = 0;
    std::unique_ptr<ClipHistory> mHistory;
    std::unique_ptr<Player> mPlayer;
    WaveformView* mWaveform = nullptr;
    wxTimer mPlayTimer;
    bool mPlaying = false;

    wxDECLARE_EVENT_TABLE();
};

SONAVEL_API SonavelProject* GetActiveProject();
SONAVEL_API void SetActiveProject(SonavelProject* project);
