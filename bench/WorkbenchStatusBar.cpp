#include "bench/WorkbenchStatusBar.h"

#include <wx/intl.h>
#include <wx/stattext.h>

#include "host/Accessibility.h"

namespace {

// The caret field fits the longest text it will show in the bar's font.
int CaretFieldWidth(wxWindow* bar) {
    return bar->GetTextExtent("Ln 9999999, Col 99999").x + 16;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(WorkbenchStatusBar, wxStatusBar)
    EVT_SIZE(WorkbenchStatusBar::OnSize)
wxEND_EVENT_TABLE()

WorkbenchStatusBar::WorkbenchStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE, "statusbar") {
    const int widths[2] = {-1, CaretFieldWidth(this)};
    wxStatusBar::SetFieldsCount(2, widths);
    // The hint has bold runs, which a field's own text cannot have: a label lies over the
    // field and the field's text stays empty.
    mHintLabel = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    PlaceHint();
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

// clang-format on

void WorkbenchStatusBar::SetHint(const wxString& markup, const wxString& spoken, bool announce) {
    if (markup == mMarkup && spoken == mHint) {
        return;
    }
    mMarkup = markup;
    mHint = spoken;
    mHintLabel->SetLabelMarkup(markup);
    ShowAccessibleStatus(this, Shown(), announce ? spoken : wxString());
}

void WorkbenchStatusBar::SetCaretPosition(long line, long column) {
    SetStatusText(wxString::Format(_("Ln %ld, Col %ld"), line, column), 1);
}

void WorkbenchStatusBar::DoUpdateStatusText(int number) {
    wxStatusBar::DoUpdateStatusText(number);
    // The caret's place changes with every key: the name follows, nothing is announced (a
    // screen reader follows the caret in the editor itself).
    ShowAccessibleStatus(this, Shown(), wxEmptyString);
}

wxString WorkbenchStatusBar::Shown() const {
    wxString shown = mHint;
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

void WorkbenchStatusBar::OnSize(wxSizeEvent& event) {
    event.Skip();
    PlaceHint();
}

void WorkbenchStatusBar::PlaceHint() {
    wxRect field;
    if (!GetFieldRect(0, field)) {
        return;
    }
    const int height = mHintLabel->GetBestSize().y;
    mHintLabel->SetSize(field.x + 2, field.y + (field.height - height) / 2, field.width - 4,
                        height);
}
