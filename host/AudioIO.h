// The host's audio engine, as far as a module may ask about it: whether it is busy.
#pragma once

#include "host/HostApi.h"

class SONAVEL_API AudioIO {
  public:
    bool IsBusy() const { return mBusy; }
    // The stand-in host plays no audio of its own; the flag is set while something
    // (playback, recording, or a test standing in for them) holds the engine.
    void SetBusy(bool busy) { mBusy = busy; }

  private:
    bool mBusy = false;
};

// Non-null while a project exists.
extern SONAVEL_API AudioIO* gAudioIO;
