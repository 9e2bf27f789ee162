// CompletionList: the names offered at the caret, a real list control (a GTK tree view, read by
// screen readers) that takes the keyboard while open: Up, Down and the page keys move, Enter or
// Tab choose (the window gets a list double-click event), Esc closes it, and so does the focus
// going elsewhere. What is typed meanwhile goes on into the script.
#pragma once

#include <vector>

#include <wx/listbox.h>
#include <wx/weakref.h>

class wxTextCtrl;

class CompletionList : public wxListBox {
  public:
    struct Row {
        wxString name;
        wxString shown;  // the signature, or the name alone
    };

    CompletionList(wxWindow* parent, wxWindowID id);

    // Shows `rows` (at least one) at `rect` of the parent, typing going on into `editor`, and
    // takes the focus.
    void Open(wxTextCtrl* editor, const std::vector<Row>& rows, const wxRect& rect);
    // New rows while open; the first is selected.
    void Fill(const std::vector<Row>& rows);
    // Hides the list; with `focusEditor` the editor takes the focus back.
    void Close(bool focusEditor);
    bool IsOpen() const { return IsShown(); }
    // The name of the selected row; empty if none.
    wxString SelectedName() const;
    const std::vector<Row>& Rows() const { return mRows; }

  private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // Tells the window that the selected row is chosen.
    void Choose();

    std::vector<Row> mRows;
    wxWeakRef<wxTextCtrl> mEditor;

    wxDECLARE_EVENT_TABLE();
};
