// The list behind File > Open Recent, on plain strings: the scripts opened or saved last,
// latest first, as the settings keep them and as the menu names them.
#pragma once

#include <vector>

#include <wx/string.h>

constexpr size_t kMostRecentFiles = 9;

// The list as stored: one path a line (the toolkit's join, which escapes a line break or a
// backslash in a path). Empty entries and repeats are dropped, and all past the most kept.
std::vector<wxString> ParseRecentFiles(const wxString& stored);
wxString FormatRecentFiles(const std::vector<wxString>& paths);

// Puts `path` first: once, and no more than the most kept.
void AddRecentFile(std::vector<wxString>& paths, const wxString& path);
// Takes `path` out; false if it was not there.
bool RemoveRecentFile(std::vector<wxString>& paths, const wxString& path);

// The menu labels, numbered from 1 as mnemonics: the file's name, and its folder beside it
// where two of the list share a name.
std::vector<wxString> RecentFileLabels(const std::vector<wxString>& paths);
