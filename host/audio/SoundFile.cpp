#include "host/audio/SoundFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <sndfile.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// Frames moved to or from libsndfile per call.
constexpr sf_count_t kChunk = 1 << 15;

wxString Quoted(const wxString& path) {
    return "\"" + path + "\"";
}

class SoundHandle {
  public:
    explicit SoundHandle(SNDFILE* file) : mFile(file) {}
    ~SoundHandle() {
        if (mFile) {
            sf_close(mFile);
        }
    }
    SNDFILE* Get() const { return mFile; }
    // Closes the file; false when closing failed (the last write did not reach the file).
    bool Close() {
        SNDFILE* file = mFile;
        mFile = nullptr;
        return sf_close(file) == 0;
    }

  private:
    SNDFILE* mFile;
};

}  // namespace

ClipPtr ReadSoundFile(const wxString& path, wxString* error, const wxString& name) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SoundHandle file(sf_open(path.fn_str(), SFM_READ, &info));
    if (!file.Get()) {
        *error = wxString::Format(_("Cannot import %s: %s"), Quoted(path),
                                  wxString::FromUTF8(sf_strerror(nullptr)));
        return nullptr;
    }
    if (info.channels < 1 || info.channels > Clip::kMaxChannels) {
        *error = wxString::Format(
            _("Cannot import %s: it has %d channels; the project holds mono or stereo audio "
              "only."),
            Quoted(path), info.channels);
        return nullptr;
    }
    if (info.samplerate <= 0) {
        *error = wxString::Format(_("Cannot import %s: it has no sample rate."), Quoted(path));
        return nullptr;
    }
    const int channels = info.channels;
    std::vector<std::vector<float>> samples(channels);
    try {
        // The header's length is only a promise (a damaged file may claim days of audio): room is
        // set aside for at most a few minutes, and the channels grow with what is really read.
        constexpr sf_count_t kMostReserved = sf_count_t(1) << 24;
        if (info.frames > 0) {
            for (auto& channel : samples) {
                channel.reserve(static_cast<size_t>(std::min(info.frames, kMostReserved)));
            }
        }
        if (channels == 1) {
            // Straight into the channel: no interleaved copy to take apart.
            auto& mono = samples[0];
            for (;;) {
                const size_t at = mono.size();
                mono.resize(at + kChunk);
                const sf_count_t got = sf_readf_float(file.Get(), mono.data() + at, kChunk);
                mono.resize(at + (got > 0 ? got : 0));
                if (got < kChunk) {
                    break;
                }
            }
        } else {
            std::vector<float> interleaved(kChunk * channels);
            for (;;) {
                const sf_count_t got = sf_readf_float(file.Get(), interleaved.data(), kChunk);
                if (got <= 0) {
                    break;
                }
                const size_t at = samples[0].size();
                for (int c = 0; c < channels; ++c) {
                    samples[c].resize(at + got);
                    float* out = samples[c].data() + at;
                    const float* in = interleaved.data() + c;
                    for (sf_count_t i = 0; i < got; ++i) {
                        out[i] = in[i * channels];
                    }
                }
                if (got < kChunk) {
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        *error = wxString::Format(_("Cannot import %s: it is too long to hold in memory."),
                                  Quoted(path));
        return nullptr;
    }
    if (sf_error(file.Get()) != SF_ERR_NO_ERROR) {
        *error = wxString::Format(_("Cannot import %s: %s"), Quoted(path),
                                  wxString::FromUTF8(sf_strerror(file.Get())));
        return nullptr;
    }
    return std::make_shared<Clip>(std::move(samples), info.samplerate,
                                  name.empty() ? wxFileName(path).GetName() : name);
}

bool FormatForPath(const wxString& path, SoundFileFormat* format) {
    const wxString ext = wxFileName(path).GetExt().Lower();
    if (ext == "wav") {
        *format = SoundFileFormat::FloatWav;
        return true;
    }
    if (ext == "flac") {
        *format = SoundFileFormat::Flac;
        return true;
    }
    return false;
}

bool WriteSoundFile(const Clip& clip, const wxString& path, SoundFileFormat format,
                    wxString* error) {
    const auto fail = [&](const wxString& why) {
        *error = wxString::Format(_("Cannot export to %s: %s"), Quoted(path), why);
        return false;
    };
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = clip.GetChannels();
    info.samplerate = static_cast<int>(clip.GetRate() + 0.5);
    info.format = format == SoundFileFormat::FloatWav ? (SF_FORMAT_WAV | SF_FORMAT_FLOAT)
                                                      : (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    if (info.samplerate <= 0 || !sf_format_check(&info)) {
        return fail(wxString::Format(_("%d Hz, %d channels cannot be written in this format."),
                                     info.samplerate, info.channels));
    }

    // A symbolic link stays a link: the file it points to is the one replaced.
    std::string targetPath(path.fn_str());
    if (char* real = realpath(targetPath.c_str(), nullptr)) {
        targetPath = real;
        free(real);
    }
    const wxFileName target(wxString(targetPath.c_str(), wxConvFile));
    std::string temp(wxFileName(target.GetPath(), "." + target.GetFullName() + ".XXXXXX")
                         .GetFullPath()
                         .fn_str());
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        return fail(wxString::FromUTF8(strerror(errno)));
    }
    // mkstemp makes the file private: a file replaced keeps its permissions, a new one gets
    // the usual ones.
    struct stat old;
    if (stat(targetPath.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool ok = false;
    wxString why;
    {
        SoundHandle file(sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
        if (!file.Get()) {
            why = wxString::FromUTF8(sf_strerror(nullptr));
        } else {
            if (format == SoundFileFormat::Flac) {
                // Samples beyond full scale are clipped rather than wrapped around.
                sf_command(file.Get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
            }
            const int channels = clip.GetChannels();
            const size_t frames = clip.GetFrames();
            std::vector<float> interleaved(kChunk * channels);
            ok = true;
            for (size_t at = 0; ok && at < frames; at += kChunk) {
                const size_t n = std::min<size_t>(kChunk, frames - at);
                for (int c = 0; c < channels; ++c) {
                    const float* in = clip.GetSamples(c).data() + at;
                    for (size_t i = 0; i < n; ++i) {
                        interleaved[i * channels + c] = in[i];
                    }
                }
                if (sf_writef_float(file.Get(), interleaved.data(), n) != sf_count_t(n)) {
                    why = wxString::FromUTF8(sf_strerror(file.Get()));
                    ok = false;
                }
            }
            if (!file.Close() && ok) {
                why = _("the file could not be finished");
                ok = false;
            }
        }
    }
    if (ok && fsync(fd) != 0) {
        why = wxString::FromUTF8(strerror(errno));
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        why = wxString::FromUTF8(strerror(errno));
        ok = false;
    }
    if (ok && rename(temp.c_str(), targetPath.c_str()) != 0) {
        why = wxString::FromUTF8(strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return fail(why);
    }
    return true;
}
