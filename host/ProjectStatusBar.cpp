#include "host/ProjectStatusBar.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcclient.h>

#include "host/Accessibility.h"

namespace {
// The toolkit's own margin between a field's edge and its text.
constexpr int kTextMargin = 2;
const wxString kEllipsis = wxString::FromUTF8("\xE2\x80\xA6");
}  // namespace

wxString StatusLine(const wxString& text, size_t limit) {
    wxString line;
    line.reserve(std::min(text.length(), limit + 1));
    bool space = false;
    for (const wxUniChar c : text) {
        if (c < 32 || c == 127) {
            space = !line.empty();
            continue;
        }
        if (line.length() + (space ? 1 : 0) >= limit) {
            line += kEllipsis;
            break;
        }
        if (space) {
            line += ' ';
            space = false;
        }
        line += c;
    }
    return line;
}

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
        changed != mAnnounced[size_t(number)] &&
        !(size_t(number) < mQuiet.size() && mQuiet[size_t(number)])) {
        mAnnounced[size_t(number)] = changed;
        changed = StatusLine(changed, kReadLimit);
    } else {
        changed.clear();
    }
    ShowAccessibleStatus(this, Shown(), changed);
}

void ProjectStatusBar::SetFieldAnnounced(int number, bool announced) {
    if (number >= 0) {
        mQuiet.resize(std::max(mQuiet.size(), size_t(number) + 1), false);
        mQuiet[size_t(number)] = !announced;
    }
}

wxString ProjectStatusBar::Shown() const {
    wxString shown;
    for (int i = 0; i < GetFieldsCount(); ++i) {
        const wxString text = StatusLine(GetStatusText(i), kReadLimit);
        if (!text.empty()) {
            if (!shown.empty()) {
                shown += "; ";
            }
            shown += text;
        }
    }
    return shown;
}

void ProjectStatusBar::TextRoom(const wxRect& rect, int number, int* x, int* width) const {
    *x = rect.x + kTextMargin;
    *width = rect.width - 2 * kTextMargin;
    // The last field does not write over the size grip.
    if (ShowsSizeGrip() && number == GetFieldsCount() - 1) {
        *width -= GetSizeGripRect().width;
    }
}

wxString ProjectStatusBar::Fit(wxDC& dc, const wxString& text, int width) const {
    // The toolkit measures and shortens a text as a whole: a value of a megabyte overflows its
    // coordinates, and the field is drawn over its neighbours. No character is narrower than
    // a pixel, so what goes beyond the field's width in characters can never show.
    const wxString line = StatusLine(text, size_t(std::max(width, 16)));
    return wxControl::Ellipsize(line, dc, wxELLIPSIZE_END, std::max(width, 0),
                                wxELLIPSIZE_FLAGS_NONE);
}

wxString ProjectStatusBar::GetShownText(int number) {
    wxRect rect;
    if (!GetFieldRect(number, rect)) {
        return wxString();
    }
    int x = 0;
    int width = 0;
    TextRoom(rect, number, &x, &width);
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    return Fit(dc, GetStatusText(number), width);
}

void ProjectStatusBar::DrawFieldText(wxDC& dc, const wxRect& rect, int number, int textHeight) {
    const wxString& text = GetStatusText(number);
    if (text.empty()) {
        return;
    }
    int x = 0;
    int width = 0;
    TextRoom(rect, number, &x, &width);
    const wxString shown = Fit(dc, text, width);
    SetEllipsizedFlag(number, shown != text);
    // As the toolkit draws it on GTK: a pixel right and down.
    const wxDCClipper clip(dc, rect);
    dc.DrawText(shown, x + 1, rect.y + (rect.height - textHeight) / 2 + 1);
}
