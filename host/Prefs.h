// The host's settings store, kept from one start to the next.
#pragma once

#include <wx/string.h>

#include "host/HostApi.h"

class wxFileConfig;

extern SONAVEL_API wxFileConfig* gPrefs;

// Opens `path` (created when missing) as gPrefs; an empty path means the user's
// configuration folder.
SONAVEL_API void InitPreferences(const wxString& path);
// Flushes and deletes gPrefs.
SONAVEL_API void FinishPreferences();
// Where the settings live by default ($XDG_CONFIG_HOME/sonavel/sonavel.cfg).
SONAVEL_API wxString DefaultPreferencesPath();
