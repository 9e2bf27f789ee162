#include "host/audio/Player.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <portaudio.h>
#include <wx/intl.h>

namespace {

// How long the scan of the audio devices may take before it counts as hung.
constexpr std::chrono::seconds kScanLimit{5};

// The trial scan of this session: the configuration it was made with, and what it found. A
// process that points the sound library at another configuration file gets a new trial.
bool gScanned = false;
std::string gScannedConfig;
wxString gScanFailure;

std::string AlsaConfig() {
    const char* path = getenv("ALSA_CONFIG_PATH");
    return path ? path : "";
}

// The last line of what a process wrote, without its newline; at most a few hundred bytes.
wxString LastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) {
        return wxString();
    }
    const size_t start = text.find_last_of('\n', end);
    std::string line = text.substr(start == std::string::npos ? 0 : start + 1,
                                   end - (start == std::string::npos ? 0 : start + 1) + 1);
    if (line.size() > 300) {
        line = line.substr(0, 300) + "...";
    }
    return wxString::FromUTF8(line.c_str());
}

// PortAudio scans the devices when it starts, and the sound library under it ends the whole
// process (an assertion, abort) when it meets a configuration it cannot make sense of, as an
// empty or broken ALSA_CONFIG_PATH. The scan is tried first in a short-lived child, once per
// session; when the child does not come back well, the host says why instead of dying.
// The child only starts PortAudio and leaves with _exit: it touches nothing it shares with
// the host's windows.
bool TrialScan(wxString* error) {
    if (gScanned && gScannedConfig == AlsaConfig()) {
        *error = gScanFailure;
        return gScanFailure.empty();
    }
    gScanned = true;
    gScannedConfig = AlsaConfig();
    gScanFailure.clear();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return true;  // no trial: PortAudio is started as before
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return true;
    }
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
        }
        if (Pa_Initialize() == paNoError) {
            Pa_GetDefaultOutputDevice();
            Pa_Terminate();
        }
        _exit(0);
    }
    close(pipeFds[1]);
    // What the child says (an assertion's words) is kept for the message; its end closes
    // the pipe.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + kScanLimit;
    bool hung = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            hung = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        said.append(buffer, size_t(got));
        if (said.size() > 64 * 1024) {
            said.erase(0, said.size() - 16 * 1024);
        }
    }
    close(pipeFds[0]);
    if (hung) {
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung) {
        gScanFailure = wxString::Format(
            _("Cannot play: the audio system's scan of the devices did not end within %d s."),
            static_cast<int>(kScanLimit.count()));
    } else if (WIFSIGNALED(status)) {
        gScanFailure = wxString::Format(
            _("Cannot play: the audio system ended its scan of the devices with signal %d "
              "(%s); check the audio configuration (ALSA_CONFIG_PATH, ~/.asoundrc)."),
            WTERMSIG(status), wxString::FromUTF8(strsignal(WTERMSIG(status))));
        const wxString line = LastLine(said);
        if (!line.empty()) {
            gScanFailure += wxString::Format(_(" It said: %s"), line);
        }
    }
    *error = gScanFailure;
    return gScanFailure.empty();
}

}  // namespace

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
    if (!TrialScan(error)) {
        return false;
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
