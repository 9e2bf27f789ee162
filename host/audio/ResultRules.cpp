#include "host/audio/ResultRules.h"

#include <wx/intl.h>

ResultAction DecideResult(const ScriptValue& value) {
    ResultAction action;
    if (value.sounds == 0) {
        action.status = wxString::Format(_("Nyquist script returned: %s"), value.text);
        return action;
    }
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
    return action;
}
