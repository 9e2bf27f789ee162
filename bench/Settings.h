// Every setting the workbench keeps under "Kettova/", with its type and default: the one place
// that spells the keys. Reading and writing both go through these entries.
#pragma once

#include <wx/string.h>

class wxFont;
class wxRect;
class wxTopLevelWindow;

struct FlagSetting {
    const char* key;
    bool defaultValue;
};

struct NumberSetting {
    const char* key;
    long defaultValue;
};

struct TextSetting {
    const char* key;
    const char* defaultValue = "";
};

// Default: the system font. Stored as the toolkit's native font description.
struct FontSetting {
    const char* key;
};

// Where a top-level window was: its rectangle when not maximized, and whether it was. Default:
// nothing stored (every number -1), the toolkit places the window.
struct PlaceSetting {
    NumberSetting x;
    NumberSetting y;
    NumberSetting width;
    NumberSetting height;
    FlagSetting maximized;
};

namespace settings {
inline constexpr TextSetting Path{"Kettova/Path"};
inline constexpr FlagSetting AutoLoad{"Kettova/AutoLoad", false};
inline constexpr FlagSetting AutoWrap{"Kettova/AutoWrap", true};
inline constexpr FlagSetting LargeIcons{"Kettova/LargeIcons", false};
inline constexpr NumberSetting SplitMode{"Kettova/SplitMode", 2};
inline constexpr FlagSetting ShowScript{"Kettova/ShowScript", true};
inline constexpr FlagSetting ShowOutput{"Kettova/ShowOutput", true};  // written only
inline constexpr NumberSetting WindowX{"Kettova/Window/X", -1};
inline constexpr NumberSetting WindowY{"Kettova/Window/Y", -1};
inline constexpr NumberSetting WindowWidth{"Kettova/Window/Width", -1};
inline constexpr NumberSetting WindowHeight{"Kettova/Window/Height", -1};
inline constexpr FlagSetting WindowMaximized{"Kettova/Window/Maximized", false};
inline constexpr NumberSetting SplitX{"Kettova/SplitX", 0};
inline constexpr FontSetting ScriptFont{"Kettova/ScriptFont"};
inline constexpr FontSetting OutputFont{"Kettova/OutputFont"};
inline constexpr FlagSetting FindDown{"Kettova/Find/Down", false};
inline constexpr FlagSetting FindWord{"Kettova/Find/Word", false};
inline constexpr FlagSetting FindCase{"Kettova/Find/Case", false};
inline constexpr PlaceSetting WindowPlace{WindowX, WindowY, WindowWidth, WindowHeight,
                                          WindowMaximized};

// ---- File > Open Recent (files/RecentFiles.h): the paths, latest first ----
inline constexpr TextSetting RecentFiles{"Kettova/RecentFiles"};

// ---- the Plot window (bench/plot/PlotWindow.cpp) ----
inline constexpr PlaceSetting PlotPlace{{"Kettova/Plot/X", -1},
                                        {"Kettova/Plot/Y", -1},
                                        {"Kettova/Plot/Width", -1},
                                        {"Kettova/Plot/Height", -1},
                                        {"Kettova/Plot/Maximized", false}};

// ---- help while writing: where the installed Nyquist package keeps its manual and word list ----
inline constexpr TextSetting ManualFolder{"Kettova/ManualFolder", "/usr/share/doc/nyquist/doc"};
inline constexpr TextSetting WordListFile{"Kettova/WordListFile",
                                          "/usr/share/nyquist/jnyqide/NyquistWords.txt"};

// ---- indentation: Enter and Tab indent the script (bench/IndentCommands.cpp) ----
inline constexpr FlagSetting AutoIndent{"Kettova/AutoIndent", true};
}  // namespace settings

// Reads from gPrefs. A missing key, or a stored value that is not a whole number (for a flag
// or a number), gives the default: nothing a settings file holds can take the window down. A
// flag is a number, set when not 0. A font that the toolkit cannot make usable is the system
// font.
bool Read(const FlagSetting& setting);
long Read(const NumberSetting& setting);
wxString Read(const TextSetting& setting);
wxFont Read(const FontSetting& setting);
// Puts `window` where `place` says, parts that no screen can have left to the toolkit, and
// maximizes it if it was. False when nothing is stored: the window is left as it is.
bool Read(const PlaceSetting& place, wxTopLevelWindow* window);

// Writes to gPrefs; failures of the store are ignored.
void Write(const FlagSetting& setting, bool value);
void Write(const NumberSetting& setting, long value);
void Write(const TextSetting& setting, const wxString& value);
void Write(const FontSetting& setting, const wxFont& value);
// `restored`: the window's rectangle when it was last neither maximized nor iconized, written
// unless the window is maximized.
void Write(const PlaceSetting& place, const wxTopLevelWindow& window, const wxRect& restored);
