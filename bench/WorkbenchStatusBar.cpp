#include "bench/WorkbenchStatusBar.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include "host/Accessibility.h"

namespace {

// The caret field fits the longest text it will show in the bar's font.
int CaretFieldWidth(wxWindow* bar) {
    return bar->GetTextExtent("Ln 9999999, Col 99999").x + 16;
}

constexpr int kMargin = 4;

}  // namespace

WorkbenchStatusBar::WorkbenchStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE, "statusbar") {
    const int widths[2] = {-1, CaretFieldWidth(this)};
    SetFieldsCount(2, widths);
    TakeThemeAttributes();
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        TakeThemeAttributes();
        Refresh();
        event.Skip();
    });
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

// Left unset, the font and colours are asked of the theme a dozen times each paint (through
// the toolkit's style context, the better part of a millisecond a key); they are taken once,
// and again when the theme changes.
void WorkbenchStatusBar::TakeThemeAttributes() {
    SetFont(wxNullFont);
    SetForegroundColour(wxNullColour);
    SetBackgroundColour(wxNullColour);
    SetFont(GetFont());
    SetForegroundColour(GetForegroundColour());
    SetBackgroundColour(GetBackgroundColour());
}

void WorkbenchStatusBar::SetHint(const wxString& before, const wxString& marked,
                                 const wxString& after, const wxString& spoken, bool announce) {
    if (before == mBefore && marked == mMarked && after == mAfter && spoken == mSpoken) {
        return;
    }
    mBefore = before;
    mMarked = marked;
    mAfter = after;
    mSpoken = spoken;
    RefreshField(0);
    ShowAccessibleStatus(this, Shown(), announce ? spoken : wxString());
}

void WorkbenchStatusBar::SetCaretPosition(long line, long column) {
    const wxString caret = wxString::Format(_("Ln %ld, Col %ld"), line, column);
    if (caret == mCaret) {
        return;
    }
    mCaret = caret;
    RefreshField(1);
    // The name follows; nothing is announced (a screen reader follows the caret itself).
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

void WorkbenchStatusBar::ShowCaret(const wxTextCtrl& editor, long caret) {
    long column = 0, line = 0;
    if (editor.PositionToXY(caret, &column, &line)) {
        SetCaretPosition(line + 1, column + 1);
    }
}

void WorkbenchStatusBar::RefreshField(int field) {
    wxRect rect;
    if (GetFieldRect(field, rect)) {
        RefreshRect(rect);
    }
}

void WorkbenchStatusBar::DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) {
    // A key repaints the caret's field alone; the hint's, untouched, is not shaped again.
    if (!IsExposed(rect)) {
        return;
    }
    const int y = rect.y + (rect.height - textHeight) / 2;
    int x = rect.x + kMargin;
    const int right = rect.GetRight() - kMargin;
    if (field == 1) {
        dc.DrawText(mCaret, x, y);
        return;
    }
    // Before, bold, after; what does not fit ends in an ellipsis. The bold font is made once
    // per font of the bar: making one looks the font up again, which takes longer than the
    // drawing.
    const wxFont normal = dc.GetFont();
    if (!mBoldFont.IsOk() || mBoldFor != normal) {
        mBoldFor = normal;
        mBoldFont = normal.Bold();
    }
    const struct {
        const wxString& text;
        const wxFont& font;
    } parts[] = {{mBefore, normal}, {mMarked, mBoldFont}, {mAfter, normal}};
    for (const auto& part : parts) {
        if (part.text.empty() || x >= right) {
            continue;
        }
        dc.SetFont(part.font);
        wxString shown = part.text;
        int width = dc.GetTextExtent(shown).x;
        if (x + width > right) {
            shown = wxControl::Ellipsize(part.text, dc, wxELLIPSIZE_END, right - x,
                                         wxELLIPSIZE_FLAGS_NONE);
            width = dc.GetTextExtent(shown).x;
        }
        dc.DrawText(shown, x, y);
        x += width;
    }
    dc.SetFont(normal);
}

wxString WorkbenchStatusBar::Shown() const {
    wxString shown = mSpoken;
    if (!mCaret.empty()) {
        if (!shown.empty()) {
            shown += "; ";
        }
        shown += mCaret;
    }
    return shown;
}
