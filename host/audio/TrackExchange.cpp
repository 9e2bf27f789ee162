#include "host/audio/TrackExchange.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <wx/intl.h>

#include "host/audio/SoundFile.h"
#include "host/text/LispString.h"

namespace {

constexpr const char* kTrackFile = "track.wav";
constexpr const char* kResultFile = "result.wav";
constexpr const char* kKindFile = "result.txt";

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
                               double maxSeconds) {
    // Runs after the driver has reported the value, so what s-save prints is not taken for
    // the script's output. The counting file says "saving" until the sound file is complete,
    // then "sounds": a run stopped or killed in between leaves no half-written sound behind
    // that could pass for the result.
    // s-save is handed the value through an expression that drops every other reference to
    // it, so that the samples are written as they are computed instead of being kept.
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
        "  (setq *sonavel-kind* (open " +
        LispString(kindPath) +
        " :direction :output))"
        "  (format *sonavel-kind* \"saving ~a~%\" *sonavel-sounds*)"
        "  (close *sonavel-kind*)"
        "  (if (<= *sonavel-sounds* 2) (progn"
        "   (setq *sonavel-max* (truncate (* " +
        Number(maxSeconds) +
        "    (snd-srate (if (arrayp *sonavel-value*) (aref *sonavel-value* 0)"
        "     *sonavel-value*)))))"
        "   (s-save (prog1 *sonavel-value* (setq *sonavel-value* nil)) *sonavel-max* " +
        LispString(soundPath) +
        " :format snd-head-wave :mode snd-mode-float :bits 32)))"
        "  (setq *sonavel-kind* (open " +
        LispString(kindPath) +
        " :direction :output))"
        "  (format *sonavel-kind* \"sounds ~a~%\" *sonavel-sounds*)"
        "  (close *sonavel-kind*))))\n";
    return lisp;
}

bool TrackExchange::Prepare(const ClipPtr& clip, const NyquistRunFolder& folder, wxString* error) {
    mFolder = folder.Path();
    mEpilogue = MakeResultEpilogue(mFolder + "/" + kResultFile, mFolder + "/" + kKindFile,
                                   kMaxResultSeconds);
    if (clip) {
        const std::string track = mFolder + "/" + kTrackFile;
        if (!WriteSoundFile(*clip, wxString::FromUTF8(track), SoundFileFormat::FloatWav, error)) {
            return false;
        }
        mPreamble = MakeTrackPreamble(track, clip->GetFrames(), clip->GetRate());
    }
    return true;
}

ScriptValue TrackExchange::TakeBack(const wxString& text, const wxString& clipName) const {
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
    wxString why;
    value.clip = ReadSoundFile(wxString::FromUTF8(mFolder + "/" + kResultFile), &why, clipName);
    if (!value.clip) {
        value.readError =
            wxString::Format(_("The Nyquist script returned a sound, but it could not be taken "
                               "back: %s"),
                             why);
        return value;
    }
    return value;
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
