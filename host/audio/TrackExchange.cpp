#include "host/audio/TrackExchange.h"

#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <wx/filename.h>
#include <wx/intl.h>

#include "host/audio/SoundFile.h"
#include "host/text/LispString.h"

namespace {

constexpr const char* kTrackFile = "track.wav";
constexpr const char* kResultFile = "result.wav";
constexpr const char* kKindFile = "result.txt";
// Room left on the run folder's disk for everything else, when the budget comes from there.
constexpr uint64_t kDiskMargin = uint64_t(64) << 20;
// Less than this left after saving: the disk was full.
constexpr uint64_t kFullDisk = uint64_t(1) << 20;

wxString FormatBytes(uint64_t bytes) {
    const double b = double(bytes);
    if (b >= 1e9) {
        return wxString::Format("%.1f GB", b / 1e9);
    }
    if (b >= 1e6) {
        return wxString::Format("%.1f MB", b / 1e6);
    }
    if (b >= 1e3) {
        return wxString::Format("%.1f kB", b / 1e3);
    }
    return wxString::Format("%llu bytes", static_cast<unsigned long long>(bytes));
}

std::string Number(double value) {
    char text[64];
    snprintf(text, sizeof text, "%.17g", value);
    std::string number = text;
    // A Lisp float needs its point: "44100" would be read as an integer.
    if (number.find_first_of(".eE") == std::string::npos) {
        number += ".0";
    }
    return number;
}

}  // namespace

std::string MakeTrackPreamble(const std::string& trackPath, size_t frames, double rate) {
    const double seconds = rate > 0 ? frames / rate : 0.0;
    // s-read reads for the duration it is given, so it is given a little more than the clip;
    // the file ends where the clip does. The time warp is set last: the file is read in
    // seconds.
    std::string lisp;
    lisp += "(setq *track* (s-read " + LispString(trackPath) + " :dur " + Number(seconds + 1.0) +
            "))\n";
    lisp += "(setq len " + std::to_string(frames) + ")\n";
    lisp += "(setq *sound-srate* " + Number(rate) + ")\n";
    lisp += "(setq *warp* (list 0.0 " + Number(seconds > 0 ? seconds : 1.0) + " nil))\n";
    return lisp;
}

std::string MakeResultEpilogue(const std::string& soundPath, const std::string& kindPath,
                               uint64_t mostSamples) {
    // Runs after the driver has reported the value, so what s-save prints is not taken for
    // the script's output. The counting file says "saving" until the sound file is complete,
    // then "sounds" with the rates of the sounds as returned: a run stopped or killed in
    // between leaves no half-written sound behind that could pass for the result.
    // Two channels at different rates are both brought to the higher one: saved as they are,
    // the slower one would play too fast.
    // s-save is handed the value through an expression that drops every other reference to
    // it, so that the samples are written as they are computed instead of being kept. It
    // saves one frame more than the budget allows, so that a longer sound shows.
    std::string lisp;
    lisp +=
        "(progn"
        " (setq *sonavel-sounds* 0)"
        " (if (equal *sonavel-status* \"value\")"
        "  (cond ((soundp *sonavel-value*) (setq *sonavel-sounds* 1))"
        "        ((and (arrayp *sonavel-value*) (> (length *sonavel-value*) 0))"
        "         (setq *sonavel-sounds* (length *sonavel-value*))"
        "         (dotimes (i (length *sonavel-value*))"
        "          (if (not (soundp (aref *sonavel-value* i))) (setq *sonavel-sounds* 0))))))"
        " (if (> *sonavel-sounds* 0) (progn"
        "  (setq *track* nil)"
        "  (setq *sonavel-rates* (if (arrayp *sonavel-value*) nil"
        "   (list (snd-srate *sonavel-value*))))"
        "  (if (arrayp *sonavel-value*)"
        "   (dotimes (i (length *sonavel-value*))"
        "    (setq *sonavel-rates* (append *sonavel-rates*"
        "     (list (snd-srate (aref *sonavel-value* i)))))))"
        "  (setq *sonavel-kind* (open " +
        LispString(kindPath) +
        " :direction :output))"
        "  (format *sonavel-kind* \"saving ~a~%\" *sonavel-sounds*)"
        "  (close *sonavel-kind*)"
        "  (if (<= *sonavel-sounds* 2) (progn"
        "   (if (= *sonavel-sounds* 2) (progn"
        "    (setq *sonavel-top* (max (first *sonavel-rates*) (second *sonavel-rates*)))"
        "    (dotimes (i 2)"
        "     (if (< (snd-srate (aref *sonavel-value* i)) *sonavel-top*)"
        "      (setf (aref *sonavel-value* i)"
        "       (snd-resample (aref *sonavel-value* i) *sonavel-top*))))))"
        "   (setq *sonavel-max* (1+ (/ " +
        std::to_string(mostSamples) +
        " *sonavel-sounds*)))"
        "   (s-save (prog1 *sonavel-value* (setq *sonavel-value* nil)) *sonavel-max* " +
        LispString(soundPath) +
        " :format snd-head-wave :mode snd-mode-float :bits 32)))"
        "  (setq *sonavel-kind* (open " +
        LispString(kindPath) +
        " :direction :output))"
        "  (format *sonavel-kind* \"sounds ~a\" *sonavel-sounds*)"
        "  (dolist (r *sonavel-rates*) (format *sonavel-kind* \" ~a\" r))"
        "  (format *sonavel-kind* \"~%\")"
        "  (close *sonavel-kind*))))\n";
    return lisp;
}

bool TrackExchange::Prepare(const ClipPtr& clip, const NyquistRunFolder& folder, wxString* error,
                            const SoundFileProgress& progress) {
    mFolder = folder.Path();
    if (clip) {
        const std::string track = mFolder + "/" + kTrackFile;
        if (!WriteSoundFile(*clip, wxString::FromUTF8(track), SoundFileFormat::FloatWav, error,
                            progress)) {
            return false;
        }
        mPreamble = MakeTrackPreamble(track, clip->GetFrames(), clip->GetRate());
    }
    // Measured once the clip is written: it takes room in the folder too.
    mBudget = GetResultBudget(mFolder);
    mEpilogue = MakeResultEpilogue(mFolder + "/" + kResultFile, mFolder + "/" + kKindFile,
                                   mBudget.bytes / sizeof(float));
    return true;
}

ScriptValue TrackExchange::TakeBack(const wxString& text, const wxString& clipName,
                                    const SoundFileProgress& progress) const {
    ScriptValue value;
    value.text = text;
    if (mFolder.empty()) {
        return value;
    }
    std::ifstream kind(mFolder + "/" + kKindFile);
    std::string word;
    int count = 0;
    if (!(kind >> word >> count) || (word != "sounds" && word != "saving") || count <= 0) {
        return value;
    }
    value.sounds = count;
    if (count > Clip::kMaxChannels) {
        return value;
    }
    if (word == "saving") {
        value.readError =
            _("The Nyquist script returned a sound, but the run ended before the "
              "sound was saved; the audio is unchanged.");
        return value;
    }
    for (double rate = 0; value.rates.size() < size_t(count) && kind >> rate;) {
        value.rates.push_back(rate);
    }
    const std::string result = mFolder + "/" + kResultFile;
    // What was saved is looked at before it is read: a sound beyond the budget is not taken.
    SoundFileHeader header;
    wxString why;
    if (ReadSoundFileHeader(wxString::FromUTF8(result), &header, &why)) {
        const uint64_t mostFrames = mBudget.bytes / sizeof(float) / uint64_t(count);
        if (header.frames > mostFrames && header.rate > 0) {
            value.readError = wxString::Format(
                _("The Nyquist script returned a sound longer than the host takes whole: a "
                  "result may hold %s of samples (%s), that is %s of %s audio at %d Hz. The "
                  "audio is unchanged."),
                FormatBytes(mBudget.bytes), mBudget.source,
                FormatSeconds(double(mostFrames) / header.rate),
                count == 1 ? wxString(_("mono")) : wxString(_("stereo")), header.rate);
            return value;
        }
    }
    // The interpreter does not say when a write fails: a file system left full has most
    // likely cut the sound short.
    struct statvfs disk;
    if (statvfs(mFolder.c_str(), &disk) == 0 &&
        uint64_t(disk.f_bavail) * disk.f_frsize < kFullDisk) {
        value.readError = wxString::Format(
            _("The Nyquist script returned a sound, but it could not be saved whole: the disk "
              "holding %s is full. The audio is unchanged."),
            wxString::FromUTF8(mFolder));
        return value;
    }
    value.clip = ReadSoundFile(wxString::FromUTF8(result), &why, clipName, progress);
    if (!value.clip) {
        value.readError =
            wxString::Format(_("The Nyquist script returned a sound, but it could not be taken "
                               "back: %s"),
                             why);
        return value;
    }
    return value;
}

namespace {
std::atomic<uint64_t> gBudgetOverride{0};

// The memory this process may use: the machine's, or its container's limit when lower.
uint64_t MemoryHostMayUse() {
    uint64_t bytes = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    for (const char* limitFile :
         {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(limitFile);
        uint64_t limit = 0;
        if (in >> limit && limit > 0 && limit < bytes) {
            bytes = limit;
        }
    }
    return bytes;
}
}  // namespace

void SetResultBudget(uint64_t bytes) {
    gBudgetOverride = bytes;
}

ResultBudget GetResultBudget(const std::string& folder) {
    ResultBudget budget;
    if (const uint64_t set = gBudgetOverride.load()) {
        budget.bytes = set;
        budget.source = _("the budget set for this session");
        return budget;
    }
    budget.bytes = MemoryHostMayUse() / 2;
    budget.source = _("half of the memory the host may use");
    struct statvfs disk;
    if (statvfs(folder.c_str(), &disk) == 0) {
        const uint64_t free = uint64_t(disk.f_bavail) * disk.f_frsize;
        const uint64_t room = free > kDiskMargin ? free - kDiskMargin : 0;
        if (room < budget.bytes) {
            budget.bytes = room;
            // The run's folder goes with the run: the folder it is made in is what the user
            // can make room in (or point TMPDIR away from).
            budget.source = wxString::Format(_("the free space on the disk of %s"),
                                             wxFileName(wxString::FromUTF8(folder)).GetPath());
        }
    }
    return budget;
}

bool IsMissingTrack(const wxString& runMessage) {
    const wxString message = runMessage.Lower();
    return message.EndsWith("unbound variable - *track*") ||
           message.EndsWith("unbound variable - len");
}

wxString NoAudioMessage() {
    return _(
        "The project holds no audio, so *track* and len are unbound: import some with "
        "File > Import Audio... (Ctrl+Shift+I) in the project window, or start sonavel "
        "with --audio FILE.");
}
