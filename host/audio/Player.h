// Player: plays a clip through PortAudio's default output device. Without a device (a server
// or a container) Play says why and nothing waits for a sound card; a sound system that would
// end the process while it looks for devices (a broken ALSA configuration) is found out by a
// trial in a child process, once per session, and Play says "Cannot play: ..." instead.
#pragma once

#include <atomic>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"

class SONAVEL_API Player {
  public:
    Player() = default;
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts playing `clip` from frame `from`. Returns false with a sentence in `error` when
    // it cannot (no clip, no output device, a rate the device refuses).
    bool Play(const ClipPtr& clip, size_t from, wxString* error);
    // Stops at once (no waiting for queued buffers to drain).
    void Stop();
    // True while the clip is being played; a clip played to its end is closed here, so call
    // it from the user interface's timer to learn when playback has ended.
    bool IsPlaying();
    // The frame being played now (the last one handed to the device).
    size_t GetPosition() const { return mPosition.load(); }

  private:
    static int Callback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                        unsigned long flags, void* self);
    bool Initialize(wxString* error);
    void Close();

    bool mInitialized = false;
    void* mStream = nullptr;  // PaStream*
    ClipPtr mClip;            // kept alive while the device reads it
    std::atomic<size_t> mPosition{0};
    std::atomic<bool> mEnded{false};
};
