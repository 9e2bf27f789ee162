/*
 * Turns a script's reported value into what the project does: a status line, an optional new clip,
 * and whether the output view must repeat that line. DecideResult tests the cases in order (no
 * sound, too many sounds, a sound not read back, an empty sound), and each of these leaves the
 * clip as it was. Only a non-empty clip replaces it, with notes appended for stereo channels at
 * different rates and for non-finite samples.
 */
#include "host/audio/ResultRules.h"

#include <wx/intl.h>

ResultAction DecideResult(const ScriptValue& value) {
    ResultAction action;
    if (value.sounds == 0) {
        action.status = wxString::Format(_("Nyquist script returned: %s"), value.text);
        return action;
    }
    // Here `sounds` is the array's length, so more sounds than Clip::kMaxChannels cannot become
    // one clip; TakeBack reads back no clip for such a count.
    if (value.sounds > Clip::kMaxChannels) {
        action.status = wxString::Format(
            _("The Nyquist script returned %d sounds; the project holds mono or stereo audio "
              "only, so the audio is unchanged."),
            value.sounds);
        action.alsoInOutput = true;
        return action;
    }
    if (!value.clip) {
        action.status = value.readError.empty()
                            ? wxString(_("The Nyquist script's sound could not be taken back."))
                            : value.readError;
        action.alsoInOutput = true;
        return action;
    }
    if (value.clip->GetFrames() == 0) {
        action.status = _("The Nyquist script returned an empty sound; the audio is unchanged.");
        return action;
    }
    action.replaceWith = value.clip;
    action.status = wxString::Format(
        _("Nyquist script returned a sound: %s, %s"),
        value.clip->GetChannels() == 1 ? wxString(_("mono")) : wxString(_("stereo")),
        FormatSeconds(value.clip->GetSeconds()));
    // The lower rate is named as resampled: rates 22050 and 44100 make the left channel, at 22050
    // Hz, the one resampled to the right channel's 44100 Hz.
    if (value.rates.size() == 2 && value.rates[0] != value.rates[1]) {
        const bool left = value.rates[0] < value.rates[1];
        action.status += wxString::Format(
            _("; its %s channel, at %g Hz, was resampled to the %s channel's %g Hz"),
            left ? _("left") : _("right"), left ? value.rates[0] : value.rates[1],
            left ? _("right") : _("left"), left ? value.rates[1] : value.rates[0]);
        action.alsoInOutput = true;
    }
    // This note is appended but does not set alsoInOutput.
    if (const size_t nonFinite = value.clip->GetNonFinite()) {
        action.status += wxString::Format(
            _("; %zu of its samples are not finite numbers (NaN or infinity)"), nonFinite);
    }
    return action;
}
