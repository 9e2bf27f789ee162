// Clip: the project's one piece of audio, mono or stereo float samples at a rate, with a name
// and the waveform summary of each channel. A clip never changes once made; an edit makes a
// new one, so undo, playback and the view can share it safely.
#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/WaveSummary.h"

class SONAVEL_API Clip {
  public:
    static constexpr int kMaxChannels = 2;

    // `channels`: one or two vectors of equal length (shorter ones are padded with silence).
    Clip(std::vector<std::vector<float>> channels, double rate, const wxString& name);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    int GetChannels() const { return static_cast<int>(mChannels.size()); }
    size_t GetFrames() const { return mFrames; }
    double GetRate() const { return mRate; }
    double GetSeconds() const { return mRate > 0 ? mFrames / mRate : 0.0; }
    const wxString& GetName() const { return mName; }
    const std::vector<float>& GetSamples(int channel) const { return mChannels[channel]; }
    const WaveSummary& GetSummary(int channel) const { return mSummaries[channel]; }
    // The largest absolute sample over all channels; NaN when a sample is NaN, else infinity
    // when one is infinite: a peak never hides samples that are not numbers.
    float GetPeak() const;
    // How many samples, over all channels, are NaN or infinite.
    size_t GetNonFinite() const { return mNonFinite; }
    size_t GetBytes() const { return mFrames * mChannels.size() * sizeof(float); }

    // "name: 44100 Hz, stereo, 2:03.250 (...)": one line for the status bar and for readers;
    // it counts the samples that are not finite, when there are any.
    wxString Describe() const;

  private:
    std::vector<std::vector<float>> mChannels;
    size_t mFrames = 0;
    double mRate;
    wxString mName;
    std::vector<WaveSummary> mSummaries;
    size_t mNonFinite = 0;
};

using ClipPtr = std::shared_ptr<const Clip>;

// A length in seconds as the status bar and the ruler show it: "0.500 s", "2:03.250".
SONAVEL_API wxString FormatSeconds(double seconds);
// The time work has taken, in whole seconds: "0:07", "1:02:03".
SONAVEL_API wxString FormatElapsed(double seconds);
