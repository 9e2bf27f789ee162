// The workbench's status bar: the signature hint at the caret (left, wide; the argument the
// caret is at drawn bold) and the caret's line and column (right). The accessibility tree
// reads it as it reads the project window's bar: named by all it shows, a new hint announced.
#pragma once

#include <wx/statusbr.h>

class wxStaticText;

class WorkbenchStatusBar : public wxStatusBar {
  public:
    explicit WorkbenchStatusBar(wxWindow* parent);

    // `markup`: the hint as Pango markup (escaped, the argument in <b>); `spoken`: the same in
    // words ("(osc pitch [duration]) — argument: duration"). With `announce`, a screen reader
    // is told it at once. An empty hint clears the field.
    void SetHint(const wxString& markup, const wxString& spoken, bool announce);
    const wxString& Hint() const { return mHint; }
    const wxString& HintMarkup() const { return mMarkup; }
    // Line and column from 1.
    void SetCaretPosition(long line, long column);
    wxString CaretText() const { return GetStatusText(1); }

  protected:
    void DoUpdateStatusText(int number) override;

  private:
    void OnSize(wxSizeEvent& event);
    void PlaceHint();
    // Everything the bar shows, for the accessibility tree.
    wxString Shown() const;

    wxStaticText* mHintLabel;
    wxString mHint;
    wxString mMarkup;

    wxDECLARE_EVENT_TABLE();
};
