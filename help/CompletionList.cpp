/*
 * A list box that stays hidden until Open fills it, places it and gives it the focus. It keeps the
 * rows next to their shown text, so SelectedName returns a row's name whatever is displayed. Keys
 * without modifiers are handled here: Enter and Tab send a double-click event with the selection
 * to the window, while Backspace and printable characters edit the editor directly. A character
 * that ends a symbol closes the list before it is written. Losing the focus closes the list once
 * the focus has settled.
 */
#include "help/CompletionList.h"

#include <wx/intl.h>
#include <wx/textctrl.h>

#include "help/CallAtCaret.h"
#include "host/Accessibility.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CompletionList, wxListBox)
    EVT_KEY_DOWN(CompletionList::OnKeyDown)
    EVT_CHAR(CompletionList::OnChar)
    EVT_KILL_FOCUS(CompletionList::OnKillFocus)
wxEND_EVENT_TABLE()

CompletionList::CompletionList(wxWindow* parent, wxWindowID id)
    : wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                wxLB_SINGLE | wxLB_NEEDED_SB | wxWANTS_CHARS, wxDefaultValidator, "completion") {
    Hide();
    SetAccessibleName(this, _("Completions"));
}

// clang-format on

void CompletionList::Open(wxTextCtrl* editor, const std::vector<Row>& rows, const wxRect& rect) {
    mEditor = editor;
    Fill(rows);
    SetSize(rect);
    Show();
    Raise();
    SetFocus();
}

void CompletionList::Fill(const std::vector<Row>& rows) {
    mRows = rows;
    wxArrayString shown;
    shown.reserve(rows.size());
    for (const Row& row : rows) {
        shown.push_back(row.shown);
    }
    Set(shown);
    if (!rows.empty()) {
        // The first row is selected so that Enter at once takes the best match.
        SetSelection(0);
    }
}

void CompletionList::Close(bool focusEditor) {
    // Closing a hidden list moves no focus.
    if (!IsShown()) {
        return;
    }
    Hide();
    if (focusEditor && mEditor) {
        mEditor->SetFocus();
    }
}

wxString CompletionList::SelectedName() const {
    const int selected = GetSelection();
    // No selection (-1) gives an empty name, and so does the row that counts the names left out.
    return selected >= 0 && size_t(selected) < mRows.size() ? mRows[size_t(selected)].name
                                                            : wxString();
}

void CompletionList::Choose() {
    wxCommandEvent chosen(wxEVT_LISTBOX_DCLICK, GetId());
    chosen.SetEventObject(this);
    chosen.SetInt(GetSelection());
    chosen.SetString(SelectedName());
    // Sent through the list's own handlers, the command event goes on to the parent window.
    ProcessWindowEvent(chosen);
}

void CompletionList::OnKeyDown(wxKeyEvent& event) {
    if (event.HasAnyModifiers()) {
        event.Skip();  // the window's accelerators
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_TAB:
            Choose();
            return;
        case WXK_ESCAPE:
            Close(true);
            return;
        case WXK_LEFT:
        case WXK_RIGHT:
            // The caret moves on in the script: the name is left as typed.
            Close(true);
            return;
        case WXK_BACK:
            if (mEditor) {
                const long caret = mEditor->GetInsertionPoint();
                if (caret > 0) {
                    // The list keeps the focus while the character before the editor's caret is
                    // removed.
                    mEditor->Remove(caret - 1, caret);
                }
            }
            return;
        default:
            event.Skip();
    }
}

void CompletionList::OnChar(wxKeyEvent& event) {
    const wxChar c = event.GetUnicodeKey();
    // Control characters, Delete and Ctrl or Alt chords get the default handling.
    if (c == WXK_NONE || c < ' ' || c == WXK_DELETE || event.ControlDown() || event.AltDown() ||
        !mEditor) {
        event.Skip();
        return;
    }
    // Typing goes on in the script: a character of a name narrows the list (the window
    // refills it), any other ends the completion first.
    const wxString typed(c);
    // Only ASCII is checked, so any other character counts as part of a name.
    if (c < 0x80 && EndsSymbol(char(c))) {
        Close(true);
    }
    if (mEditor) {
        mEditor->WriteText(typed);
    }
}

void CompletionList::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    // Clicking elsewhere closes the list; later, once the focus has settled.
    CallAfter([this] {
        // Run later because the new focus may not be known when the focus is lost. A focus that
        // has come back to the list leaves it open.
        if (IsShown() && wxWindow::FindFocus() != this) {
            Close(false);
        }
    });
}
