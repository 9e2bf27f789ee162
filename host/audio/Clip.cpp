#include "host/audio/Clip.h"

#include <algorithm>
#include <cmath>

Clip::Clip(std::vector<std::vector<float>> channels, double rate, const wxString& name)
    : mChannels(std::move(channels)), mRate(rate), mName(name) {
    for (const auto& channel : mChannels) {
        mFrames = std::max(mFrames, channel.size());
    }
    for (auto& channel : mChannels) {
        channel.resize(mFrames, 0.0f);
    }
    mSummaries.reserve(mChannels.size());
    for (const auto& channel : mChannels) {
        mSummaries.emplace_back(channel.data(), channel.size());
    }
}

float Clip::GetPeak() const {
    float peak = 0.0f;
    for (const WaveSummary& summary : mSummaries) {
        const WaveSummary::Stats all = summary.Query(0, mFrames);
        if (all.count) {
            peak = std::max({peak, std::fabs(all.min), std::fabs(all.max)});
        }
    }
    return peak;
}

wxString FormatSeconds(double seconds) {
    if (seconds < 60.0) {
        return wxString::Format("%.3f s", seconds);
    }
    const long minutes = static_cast<long>(seconds / 60.0);
    const double rest = seconds - minutes * 60.0;
    if (minutes < 60) {
        return wxString::Format("%ld:%06.3f", minutes, rest);
    }
    return wxString::Format("%ld:%02ld:%06.3f", minutes / 60, minutes % 60, rest);
}

wxString Clip::Describe() const {
    const wxString layout = GetChannels() == 1 ? wxString("mono") : wxString("stereo");
    return wxString::Format("%s: %g Hz, %s, %s (%zu samples)", mName, mRate, layout,
                            FormatSeconds(GetSeconds()), mFrames);
}
