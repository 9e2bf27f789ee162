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

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { close(mFd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

  private:
    int mFd;
};

// What a file that is not a regular one is, for the sentence that refuses it.
wxString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return _("a folder");
    }
    if (S_ISFIFO(mode)) {
        return _("a named pipe (FIFO)");
    }
    if (S_ISCHR(mode)) {
        return _("a character device");
    }
    if (S_ISBLK(mode)) {
        return _("a block device");
    }
    if (S_ISSOCK(mode)) {
        return _("a socket");
    }
    return _("not a regular file");
}

// Opens `path` for reading when it is a regular file (a link is followed), without ever
// waiting in open(): a named pipe nobody writes to would keep it there forever, and opening a
// device can do things of its own. What the name is, is looked at before opening it, and what
// was opened is looked at again, since the name may be given to something else in between.
// Returns the descriptor (blocking again, for libsndfile), or -1 with `why` set.
int OpenRegularFile(const wxString& path, wxString* why) {
    const std::string name(path.fn_str());
    const auto refuse = [&](mode_t mode) {
        *why = wxString::Format(_("it is %s, not a sound file; only regular files are imported."),
                                KindOf(mode));
        return -1;
    };
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        *why = wxString::FromUTF8(strerror(errno));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(info.st_mode);
    }
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = wxString::FromUTF8(strerror(errno));
        return -1;
    }
    if (fstat(fd, &info) != 0) {
        *why = wxString::FromUTF8(strerror(errno));
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return refuse(info.st_mode);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *why = wxString::FromUTF8(strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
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

ClipPtr ReadSoundFile(const wxString& path, wxString* error, const wxString& name,
                      const SoundFileProgress& progress) {
    const auto fail = [&](const wxString& why) {
        *error = wxString::Format(_("Cannot import %s: %s"), Quoted(path), why);
        return nullptr;
    };
    wxString why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        return fail(why);
    }
    const FileDescriptor closer(fd);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SoundHandle file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
    if (!file.Get()) {
        return fail(wxString::FromUTF8(sf_strerror(nullptr)));
    }
    if (info.channels < 1 || info.channels > Clip::kMaxChannels) {
        return fail(wxString::Format(
            _("it has %d channels; the project holds mono or stereo audio only."), info.channels));
    }
    if (info.samplerate <= 0) {
        return fail(_("it has no sample rate."));
    }
    const int channels = info.channels;
    const uint64_t total = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
    bool stopped = false;
    const auto goOn = [&](size_t done) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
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
                if (!goOn(mono.size()) || got < kChunk) {
                    break;
                }
            }
        } else {
            std::vector<float> interleaved(kChunk * channels);
            for (;;) {
                const sf_count_t got = sf_readf_float(file.Get(), interleaved.data(), kChunk);
                if (got <= 0) {
                    goOn(samples[0].size());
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
                if (!goOn(at + got) || got < kChunk) {
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return fail(_("it is too long to hold in memory."));
    }
    if (stopped) {
        return fail(_("cancelled."));
    }
    if (sf_error(file.Get()) != SF_ERR_NO_ERROR) {
        return fail(wxString::FromUTF8(sf_strerror(file.Get())));
    }
    return std::make_shared<Clip>(std::move(samples), info.samplerate,
                                  name.empty() ? wxFileName(path).GetName() : name);
}

bool ReadSoundFileHeader(const wxString& path, SoundFileHeader* header, wxString* error) {
    wxString why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        *error = wxString::Format(_("Cannot read %s: %s"), Quoted(path), why);
        return false;
    }
    const FileDescriptor closer(fd);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SoundHandle file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
    if (!file.Get()) {
        *error = wxString::Format(_("Cannot read %s: %s"), Quoted(path),
                                  wxString::FromUTF8(sf_strerror(nullptr)));
        return false;
    }
    header->frames = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
    header->channels = info.channels;
    header->rate = info.samplerate;
    return true;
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

bool WriteSoundFile(const Clip& clip, const wxString& path, SoundFileFormat format, wxString* error,
                    const SoundFileProgress& progress) {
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
                } else if (progress && !progress(at + n, frames)) {
                    why = _("cancelled; the file is as it was.");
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
    // The last moment a Cancel can still leave the old file as it was.
    if (ok && progress && !progress(clip.GetFrames(), clip.GetFrames())) {
        why = _("cancelled; the file is as it was.");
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
