/*
 * Turns the typed entries of the settings table into reads and writes on gPrefs; while gPrefs is
 * null, every read gives its default and every write does nothing. Flags and numbers share one
 * whole-number reader, text falls back to its built-in default, and fonts are checked after
 * loading. A window's place is four numbers and a flag, range-checked before they reach the
 * window.
 */
#include "bench/Settings.h"

#include <wx/fileconf.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "host/Prefs.h"

namespace {

// Surrounding blanks are trimmed before conversion, so " 42 " reads 42, while "4x" fails ToLong
// and gives defaultValue.
long ReadWholeNumber(const char* key, long defaultValue) {
    wxString stored;
    long value = 0;
    if (!gPrefs || !gPrefs->Read(key, &stored)) {
        return defaultValue;
    }
    stored.Trim(true).Trim(false);
    return stored.ToLong(&value) ? value : defaultValue;
}

// Geometry comes from a file the user can edit; a value no screen can have is left to the
// toolkit instead of being handed to the window system.
constexpr long kMaxCoordinate = 32000;

// SetSize below is called with wxSIZE_AUTO, so a -1 lets the toolkit choose that coordinate: 40000
// becomes -1, while -200 stays -200.
int SanePosition(long value) {
    return (value < -kMaxCoordinate || value > kMaxCoordinate) ? -1 : static_cast<int>(value);
}

// An extent must be at least 1: a stored width of 0 becomes -1, and so does 50000.
int SaneExtent(long value) {
    return (value < 1 || value > kMaxCoordinate) ? -1 : static_cast<int>(value);
}

}  // namespace

bool Read(const FlagSetting& setting) {
    return ReadWholeNumber(setting.key, setting.defaultValue ? 1 : 0) != 0;
}

long Read(const NumberSetting& setting) {
    return ReadWholeNumber(setting.key, setting.defaultValue);
}

wxString Read(const TextSetting& setting) {
    const wxString fallback = wxString::FromUTF8(setting.defaultValue);
    return gPrefs ? gPrefs->Read(setting.key, fallback) : fallback;
}

// A stored description that the toolkit cannot turn into a usable font falls back to the
// system font, so that no text control is ever given an invalid font.
wxFont Read(const FontSetting& setting) {
    const wxFont systemFont = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    wxFont font = systemFont;
    const wxString fallback = systemFont.GetNativeFontInfoDesc();
    font.SetNativeFontInfo(gPrefs ? gPrefs->Read(setting.key, fallback) : fallback);
    // A point size outside 1 to 1000 is treated like a description that cannot be parsed, and the
    // system font is used instead.
    if (!font.IsOk() || font.GetPointSize() < 1 || font.GetPointSize() > 1000) {
        font = systemFont;
    }
    font.SetEncoding(wxFONTENCODING_SYSTEM);
    return font;
}

bool Read(const PlaceSetting& place, wxTopLevelWindow* window) {
    const long x = Read(place.x);
    const long y = Read(place.y);
    const long width = Read(place.width);
    const long height = Read(place.height);
    // Only four -1s count as nothing stored. When just some are -1, those reach SetSize as -1 and
    // the toolkit chooses them.
    const bool stored = !(x == -1 && y == -1 && width == -1 && height == -1);
    if (stored) {
        window->SetSize(SanePosition(x), SanePosition(y), SaneExtent(width), SaneExtent(height),
                        wxSIZE_AUTO);
    }
    // The maximized flag is applied even when no rectangle was stored.
    if (Read(place.maximized)) {
        window->Maximize();
    }
    return stored;
}

void Write(const FlagSetting& setting, bool value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const NumberSetting& setting, long value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const TextSetting& setting, const wxString& value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value);
    }
}

void Write(const FontSetting& setting, const wxFont& value) {
    if (gPrefs) {
        gPrefs->Write(setting.key, value.GetNativeFontInfoDesc());
    }
}

void Write(const PlaceSetting& place, const wxTopLevelWindow& window, const wxRect& restored) {
    const bool maximized = window.IsMaximized();
    Write(place.maximized, maximized);
    // A maximized window writes only its flag, so the rectangle from an earlier unmaximized save
    // stays stored; Read applies that rectangle before maximizing.
    if (!maximized) {
        const wxRect rect = window.IsIconized() ? restored : window.GetRect();
        Write(place.x, rect.x);
        Write(place.y, rect.y);
        Write(place.width, rect.width);
        Write(place.height, rect.height);
    }
}
