// What a script's value does to the project: a sound (or two, for stereo) replaces the clip;
// anything else is shown in the status bar and leaves the audio as it was.
#pragma once

#include <vector>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"

struct ScriptValue {
    wxString text;              // the value as the interpreter printed it
    int sounds = 0;             // 1: a sound; n > 1: an array of n sounds; 0: anything else
    ClipPtr clip;               // the sound read back (at one rate), when there was one to read
    wxString readError;         // why it could not be read back
    std::vector<double> rates;  // each sound's rate as the script returned it
};

struct ResultAction {
    ClipPtr replaceWith;        // the project's new clip; null: the clip stays as it was
    wxString status;            // the status bar's line
    bool alsoInOutput = false;  // the status line says what the output view must show too: a
                                // failure, a channel resampled
};

SONAVEL_API ResultAction DecideResult(const ScriptValue& value);
