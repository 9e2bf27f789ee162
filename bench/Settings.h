// Every setting the workbench keeps under "Kettova/", with its default: the one place that
// spells the keys.
#pragma once

#include <wx/string.h>

struct NumberSetting {
    const char* key;
    long defaultValue;
};

namespace settings {
inline constexpr const char* Path = "Kettova/Path";  // default: empty
inline constexpr NumberSetting AutoLoad{"Kettova/AutoLoad", 0};
inline constexpr NumberSetting AutoWrap{"Kettova/AutoWrap", 1};
inline constexpr NumberSetting LargeIcons{"Kettova/LargeIcons", 0};
inline constexpr NumberSetting SplitMode{"Kettova/SplitMode", 2};
inline constexpr NumberSetting ShowScript{"Kettova/ShowScript", 1};
inline constexpr const char* ShowOutput = "Kettova/ShowOutput";  // written only
inline constexpr NumberSetting WindowX{"Kettova/Window/X", -1};
inline constexpr NumberSetting WindowY{"Kettova/Window/Y", -1};
inline constexpr NumberSetting WindowWidth{"Kettova/Window/Width", -1};
inline constexpr NumberSetting WindowHeight{"Kettova/Window/Height", -1};
inline constexpr NumberSetting WindowMaximized{"Kettova/Window/Maximized", 0};
inline constexpr NumberSetting SplitX{"Kettova/SplitX", 0};
inline constexpr const char* ScriptFont = "Kettova/ScriptFont";  // default: the system font
inline constexpr const char* OutputFont = "Kettova/OutputFont";  // default: the system font
inline constexpr NumberSetting FindDown{"Kettova/Find/Down", 0};
inline constexpr NumberSetting FindWord{"Kettova/Find/Word", 0};
inline constexpr NumberSetting FindCase{"Kettova/Find/Case", 0};
}  // namespace settings

// Reads from gPrefs. A missing key, or a stored value that is not a whole number, gives the
// default: nothing a settings file holds can take the window down.
long ReadNumber(const NumberSetting& setting);
bool ReadFlag(const NumberSetting& setting);
wxString ReadText(const char* key, const wxString& defaultValue);

// Writes to gPrefs; failures of the store are ignored.
void WriteNumber(const char* key, long value);
void WriteFlag(const char* key, bool value);
void WriteText(const char* key, const wxString& value);
