#include "files/RecentFiles.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

// In a menu label '&' marks the mnemonic (a name's own is doubled), and a tab would start an
// accelerator.
wxString MenuText(wxString text) {
    text.Replace("&", "&&");
    text.Replace("\t", " ");
    return text;
}

// The folder as a user reads it: the home folder as "~".
wxString ShownFolder(const wxString& folder) {
    const wxString home = wxGetHomeDir();
    if (!home.empty() && home != "/" &&
        (folder == home || folder.StartsWith(home + wxFileName::GetPathSeparator()))) {
        return "~" + folder.Mid(home.length());
    }
    return folder;
}

}  // namespace

std::vector<wxString> ParseRecentFiles(const wxString& stored) {
    std::vector<wxString> paths;
    const wxArrayString parts = wxSplit(stored, '\n');
    // By index: the toolkit's reverse iterators of an empty array offset a null pointer.
    for (size_t i = parts.size(); i-- > 0;) {
        if (!parts[i].empty()) {
            AddRecentFile(paths, parts[i]);
        }
    }
    // Added oldest first, so that the first of the stored list is first again.
    if (paths.size() > kMostRecentFiles) {
        paths.resize(kMostRecentFiles);
    }
    return paths;
}

wxString FormatRecentFiles(const std::vector<wxString>& paths) {
    wxArrayString parts;
    for (const wxString& path : paths) {
        parts.Add(path);
    }
    return wxJoin(parts, '\n');
}

void AddRecentFile(std::vector<wxString>& paths, const wxString& path) {
    RemoveRecentFile(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kMostRecentFiles) {
        paths.resize(kMostRecentFiles);
    }
}

bool RemoveRecentFile(std::vector<wxString>& paths, const wxString& path) {
    const auto it = std::find(paths.begin(), paths.end(), path);
    if (it == paths.end()) {
        return false;
    }
    paths.erase(it);
    return true;
}

std::vector<wxString> RecentFileLabels(const std::vector<wxString>& paths) {
    std::vector<wxString> names;
    for (const wxString& path : paths) {
        names.push_back(wxFileName(path).GetFullName());
    }
    std::vector<wxString> labels;
    for (size_t i = 0; i < paths.size(); ++i) {
        wxString label = wxString::Format("&%zu ", i + 1) + MenuText(names[i]);
        if (std::count(names.begin(), names.end(), names[i]) > 1) {
            label += "  (" + MenuText(ShownFolder(wxFileName(paths[i]).GetPath())) + ")";
        }
        labels.push_back(label);
    }
    return labels;
}
