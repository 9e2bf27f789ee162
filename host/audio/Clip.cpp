/*
 * Builds the unchanging clip from its channels and formats the lengths and the one-line
 * description shown of it. The constructor pads every channel to the longest one's length. It then
 * builds one summary per channel over the padded samples and counts the non-finite samples once,
 * so GetPeak and Describe read the summaries instead of the samples.
 */
#include "host/audio/Clip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

Clip::Clip(std::vector<std::vector<float>> channels, double rate, const wxString& name)
    : mChannels(std::move(channels)), mRate(rate), mName(name) {
    for (const auto& channel : mChannels) {
        mFrames = std::max(mFrames, channel.size());
    }
    // Padding comes before the summaries so each one covers mFrames samples: channels of 3 and 5
    // samples both become 5, the shorter ending in two zeros.
    for (auto& channel : mChannels) {
        channel.resize(mFrames, 0.0f);
    }
    mSummaries.reserve(mChannels.size());
    for (const auto& channel : mChannels) {
        mSummaries.emplace_back(channel.data(), channel.size());
        mNonFinite += mSummaries.back().Query(0, mFrames).NonFinite();
    }
}

float Clip::GetPeak() const {
    float peak = 0.0f;
    bool nan = false;
    bool infinite = false;
    for (const WaveSummary& summary : mSummaries) {
        const WaveSummary::Stats all = summary.Query(0, mFrames);
        nan = nan || all.nans > 0;
        infinite = infinite || all.infinities > 0;
        if (all.Finite()) {
            peak = std::max({peak, std::fabs(all.min), std::fabs(all.max)});
        }
    }
    // NaN outranks infinity: a clip holding both returns NaN.
    if (nan) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return infinite ? std::numeric_limits<float>::infinity() : peak;
}

wxString FormatSeconds(double seconds) {
    if (seconds < 60.0) {
        return wxString::Format("%.3f s", seconds);
    }
    // Example: 123.25 s gives 2 minutes and 3.25 s, shown as "2:03.250"; 3725.5 s gives 62
    // minutes, shown as "1:02:05.500".
    const long minutes = static_cast<long>(seconds / 60.0);
    const double rest = seconds - minutes * 60.0;
    if (minutes < 60) {
        return wxString::Format("%ld:%06.3f", minutes, rest);
    }
    return wxString::Format("%ld:%02ld:%06.3f", minutes / 60, minutes % 60, rest);
}

wxString FormatElapsed(double seconds) {
    // Negative times show as "0:00", and fractions are dropped, so 62.9 s shows as "1:02".
    const long whole = static_cast<long>(std::max(0.0, seconds));
    return whole >= 3600
               ? wxString::Format("%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60)
               : wxString::Format("%ld:%02ld", whole / 60, whole % 60);
}

wxString Clip::Describe() const {
    const wxString layout = GetChannels() == 1 ? wxString("mono") : wxString("stereo");
    wxString text = wxString::Format("%s: %g Hz, %s, %s (%zu samples", mName, mRate, layout,
                                     FormatSeconds(GetSeconds()), mFrames);
    if (mNonFinite > 0) {
        text += wxString::Format(_(", %zu of them not finite: NaN or infinity"), mNonFinite);
    }
    return text + ")";
}
