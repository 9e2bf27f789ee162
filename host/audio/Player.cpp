#include "host/audio/Player.h"

#include <algorithm>

#include <portaudio.h>
#include <wx/intl.h>

Player::~Player() {
    Close();
    if (mInitialized) {
        Pa_Terminate();
    }
}

bool Player::Initialize(wxString* error) {
    if (mInitialized) {
        return true;
    }
    const PaError status = Pa_Initialize();
    if (status != paNoError) {
        *error = wxString::Format(_("Cannot play: the audio system did not start (%s)."),
                                  wxString::FromUTF8(Pa_GetErrorText(status)));
        return false;
    }
    mInitialized = true;
    return true;
}

int Player::Callback(const void*, void* output, unsigned long frames, const void*, unsigned long,
                     void* self) {
    auto* player = static_cast<Player*>(self);
    const Clip& clip = *player->mClip;
    const int channels = clip.GetChannels();
    float* out = static_cast<float*>(output);
    const size_t at = player->mPosition.load(std::memory_order_relaxed);
    const size_t total = clip.GetFrames();
    const size_t n = at < total ? std::min<size_t>(frames, total - at) : 0;
    for (int c = 0; c < channels; ++c) {
        const float* in = clip.GetSamples(c).data() + at;
        for (size_t i = 0; i < n; ++i) {
            out[i * channels + c] = in[i];
        }
    }
    std::fill(out + n * channels, out + frames * channels, 0.0f);
    player->mPosition.store(at + n, std::memory_order_relaxed);
    if (at + n >= total) {
        player->mEnded.store(true);
        return paComplete;
    }
    return paContinue;
}

bool Player::Play(const ClipPtr& clip, size_t from, wxString* error) {
    Close();
    if (!clip || clip->GetFrames() == 0) {
        *error = _("Nothing to play: the project holds no audio.");
        return false;
    }
    if (!Initialize(error)) {
        return false;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        *error = _("Cannot play: there is no audio output device.");
        return false;
    }
    PaStreamParameters params{};
    params.device = device;
    params.channelCount = clip->GetChannels();
    params.sampleFormat = paFloat32;
    params.suggestedLatency = info->defaultHighOutputLatency;
    mClip = clip;
    mPosition = std::min(from, clip->GetFrames());
    mEnded = false;
    PaStream* stream = nullptr;
    PaError status =
        Pa_OpenStream(&stream, nullptr, &params, clip->GetRate(), paFramesPerBufferUnspecified,
                      paClipOff, reinterpret_cast<PaStreamCallback*>(&Player::Callback), this);
    if (status == paNoError) {
        status = Pa_StartStream(stream);
        if (status != paNoError) {
            Pa_CloseStream(stream);
        }
    }
    if (status != paNoError) {
        mClip.reset();
        *error = wxString::Format(_("Cannot play on \"%s\" at %g Hz: %s."),
                                  wxString::FromUTF8(info->name), clip->GetRate(),
                                  wxString::FromUTF8(Pa_GetErrorText(status)));
        return false;
    }
    mStream = stream;
    return true;
}

void Player::Close() {
    if (mStream) {
        Pa_AbortStream(static_cast<PaStream*>(mStream));
        Pa_CloseStream(static_cast<PaStream*>(mStream));
        mStream = nullptr;
    }
    mClip.reset();
}

void Player::Stop() {
    Close();
}

bool Player::IsPlaying() {
    if (!mStream) {
        return false;
    }
    if (Pa_IsStreamActive(static_cast<PaStream*>(mStream)) == 1) {
        return true;
    }
    Close();
    return false;
}
