// The workbench's status bar: the signature hint at the caret (left, wide; the argument the
// caret is at drawn bold) and the caret's line and column (right). The accessibility tree
// reads it as it reads the project window's bar: named by all it shows, a new hint announced.
//
// Both fields change with every key, so the bar draws them itself and only asks for them to
// be painted with the next frame: setting a field's text the toolkit's way repaints the bar
// at once, a few milliseconds a key.
#pragma once

#include <wx/font.h>
#include <wx/statusbr.h>

class wxTextCtrl;

class WorkbenchStatusBar : public wxStatusBar {
  public:
    explicit WorkbenchStatusBar(wxWindow* parent);

    // The hint in three parts, `marked` drawn bold; `spoken` the same in words ("(osc pitch
    // [duration]) — argument: duration"). With `announce`, a screen reader is told it at once.
    // All empty clears the field.
    void SetHint(const wxString& before, const wxString& marked, const wxString& after,
                 const wxString& spoken, bool announce);
    const wxString& Hint() const { return mSpoken; }
    // The bold part; empty if none.
    const wxString& Marked() const { return mMarked; }
    // Line and column from 1.
    void SetCaretPosition(long line, long column);
    // The line and column of `caret` in `editor`.
    void ShowCaret(const wxTextCtrl& editor, long caret);
    const wxString& CaretText() const { return mCaret; }

  protected:
    void DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) override;

  private:
    // Everything the bar shows, for the accessibility tree.
    wxString Shown() const;
    void TakeThemeAttributes();
    void RefreshField(int field);

    wxString mBefore, mMarked, mAfter, mSpoken;
    wxString mCaret;
    wxFont mBoldFont;
    wxFont mBoldFor;  // the font mBoldFont is the bold of
};
