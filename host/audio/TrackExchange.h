// TrackExchange: hands the project's clip to a Nyquist run as `*track*` and takes a sound the
// script returns back, through 32-bit float WAV files in the run's private folder (Nyquist's
// own s-read and s-save on its side, libsndfile on the host's), so no sample is rounded.
#pragma once

#include <string>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"
#include "host/audio/ResultRules.h"
#include "host/nyquist/NyquistRunFolder.h"

class SONAVEL_API TrackExchange {
  public:
    TrackExchange() = default;
    TrackExchange(const TrackExchange&) = delete;
    TrackExchange& operator=(const TrackExchange&) = delete;

    // Writes `clip` (may be null: nothing to hand over) into the run's folder, which must
    // outlive the exchange's use of it. On failure returns false with a sentence in `error`.
    bool Prepare(const ClipPtr& clip, const NyquistRunFolder& folder, wxString* error);

    // Lisp the interpreter evaluates before the script: `*track*`, `len`, the clip's rate as
    // `*sound-srate*`, and local time 0 to 1 spanning the clip, as in the host's process
    // effects. Empty when there is no clip.
    const std::string& Preamble() const { return mPreamble; }
    // One Lisp form evaluated after the script's value has been reported: saves a sound value,
    // or an array of sounds, and says how many sounds it was.
    const std::string& Epilogue() const { return mEpilogue; }

    // The script's value: `text` as printed, with the sound it saved read back (named
    // `clipName`).
    ScriptValue TakeBack(const wxString& text, const wxString& clipName) const;

    const std::string& Folder() const { return mFolder; }

  private:
    std::string mFolder;
    std::string mPreamble;
    std::string mEpilogue;
};

// The Lisp parts on their own, for the exchange above and for tests.
SONAVEL_API std::string MakeTrackPreamble(const std::string& trackPath, size_t frames, double rate);
SONAVEL_API std::string MakeResultEpilogue(const std::string& soundPath,
                                           const std::string& kindPath, double maxSeconds);

// The longest sound a script may return: a sound without end would fill the disk.
inline constexpr double kMaxResultSeconds = 3600.0;

// True when a run failed because the script used `*track*` or `len` while the project held
// no clip.
SONAVEL_API bool IsMissingTrack(const wxString& runMessage);
// The one line that tells the user so, and how to get audio.
SONAVEL_API wxString NoAudioMessage();
