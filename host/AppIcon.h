// The host's application icon, offered to every window under the art id "SonavelLogo"
// (GTK has no icon resources to load it from).
#pragma once

#include "host/HostApi.h"

// Registers the art provider; safe to call more than once.
SONAVEL_API void InstallAppIconProvider();
