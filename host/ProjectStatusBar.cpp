#include "host/ProjectStatusBar.h"

#include "host/Accessibility.h"

ProjectStatusBar::ProjectStatusBar(wxWindow* parent, wxWindowID id, long style,
                                   const wxString& name)
    : wxStatusBar(parent, id, style, name) {
    mAnnounced.resize(size_t(GetFieldsCount()));
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

void ProjectStatusBar::SetFieldsCount(int number, const int* widths) {
    wxStatusBar::SetFieldsCount(number, widths);
    mAnnounced.resize(size_t(GetFieldsCount()));
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

void ProjectStatusBar::DoUpdateStatusText(int number) {
    wxStatusBar::DoUpdateStatusText(number);
    wxString changed = GetStatusText(number);
    if (number >= 0 && size_t(number) < mAnnounced.size() && !changed.empty() &&
        changed != mAnnounced[size_t(number)]) {
        mAnnounced[size_t(number)] = changed;
    } else {
        changed.clear();
    }
    ShowAccessibleStatus(this, Shown(), changed);
}

wxString ProjectStatusBar::Shown() const {
    wxString shown;
    for (int i = 0; i < GetFieldsCount(); ++i) {
        const wxString text = GetStatusText(i);
        if (!text.empty()) {
            if (!shown.empty()) {
                shown += "; ";
            }
            shown += text;
        }
    }
    return shown;
}
