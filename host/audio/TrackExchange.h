// TrackExchange: hands the project's clip to a Nyquist run as `*track*` and takes a sound the
// script returns back, through 32-bit float WAV files in the run's private folder (Nyquist's
// own s-read and s-save on its side, libsndfile on the host's), so no sample is rounded.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"
#include "host/audio/ResultRules.h"
#include "host/audio/SoundFile.h"
#include "host/nyquist/NyquistRunFolder.h"

// The most a script's sound may hold: it comes back as a whole clip in memory, beside the
// clip it replaces, and through a file in the run's folder on its way. A sound without end (or
// one too long for either) is refused whole, never cut: the message states the budget.
struct ResultBudget {
    uint64_t bytes = 0;  // of 32-bit samples, over all channels
    wxString source;     // where it comes from, for the message ("half of this computer's...")
};
// The budget for a run whose folder is `folder`: half of the memory the host may use, or the
// free space (less a margin) of the disk the folder is on when that is less; the one
// SetResultBudget set, if any.
SONAVEL_API ResultBudget GetResultBudget(const std::string& folder);
// Sets the budget of every run from now on to `bytes` (0: back to the one the machine gives).
SONAVEL_API void SetResultBudget(uint64_t bytes);

class SONAVEL_API TrackExchange {
  public:
    TrackExchange() = default;
    TrackExchange(const TrackExchange&) = delete;
    TrackExchange& operator=(const TrackExchange&) = delete;

    // Writes `clip` (may be null: nothing to hand over) into the run's folder, which must
    // outlive the exchange's use of it, and sets the result's budget. On failure (or stopped
    // by `progress`) returns false with a sentence in `error`.
    bool Prepare(const ClipPtr& clip, const NyquistRunFolder& folder, wxString* error,
                 const SoundFileProgress& progress = SoundFileProgress());

    // Lisp the interpreter evaluates before the script: `*track*`, `len`, the clip's rate as
    // `*sound-srate*`, and local time 0 to 1 spanning the clip, as in the host's process
    // effects. Empty when there is no clip.
    const std::string& Preamble() const { return mPreamble; }
    // One Lisp form evaluated after the script's value has been reported: saves a sound value,
    // or an array of sounds (brought to one rate), and says how many sounds it was and at
    // what rates.
    const std::string& Epilogue() const { return mEpilogue; }

    // The script's value: `text` as printed, with the sound it saved read back (named
    // `clipName`), or why it could not be (`progress` stopped the reading, among others).
    ScriptValue TakeBack(const wxString& text, const wxString& clipName,
                         const SoundFileProgress& progress = SoundFileProgress()) const;

    const std::string& Folder() const { return mFolder; }
    const ResultBudget& Budget() const { return mBudget; }

  private:
    std::string mFolder;
    std::string mPreamble;
    std::string mEpilogue;
    ResultBudget mBudget;
};

// The Lisp parts on their own, for the exchange above and for tests. The epilogue saves at
// most `mostSamples` samples over all channels, and one frame more, so that a longer sound is
// seen to be too long.
SONAVEL_API std::string MakeTrackPreamble(const std::string& trackPath, size_t frames, double rate);
SONAVEL_API std::string MakeResultEpilogue(const std::string& soundPath,
                                           const std::string& kindPath, uint64_t mostSamples);

// True when a run failed because the script used `*track*` or `len` while the project held
// no clip.
SONAVEL_API bool IsMissingTrack(const wxString& runMessage);
// The one line that tells the user so, and how to get audio.
SONAVEL_API wxString NoAudioMessage();
