// The project window's status bar: drawn as the toolkit draws any status bar, each field
// showing what fits of its text on one line, shortened with an ellipsis, and readable through
// the accessibility tree, where it is named by what it shows and announces each new text, so
// that a screen reader user learns how a run ended without looking.
#pragma once

#include <vector>

#include <wx/statusbr.h>

#include "host/HostApi.h"

// `text` as one line of at most `limit` characters: each run of control characters (line
// ends, tabs) becomes one space, and a longer text is cut and ends in an ellipsis.
SONAVEL_API wxString StatusLine(const wxString& text, size_t limit);

class SONAVEL_API ProjectStatusBar : public wxStatusBar {
  public:
    // What a reader is given of one field: more than a bar can show, far less than a value
    // of a megabyte.
    static constexpr size_t kReadLimit = 500;

    ProjectStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

    void SetFieldsCount(int number = 1, const int* widths = nullptr) override;

    // What field `number` shows now: its text on one line, shortened to the field's width.
    wxString GetShownText(int number);
    // A field that changes often (a clock) is read with the others but never announced.
    void SetFieldAnnounced(int number, bool announced);

  protected:
    // Every change of a field's text passes here: set, pushed or popped.
    void DoUpdateStatusText(int number) override;
    void DrawFieldText(wxDC& dc, const wxRect& rect, int number, int textHeight) override;

  private:
    // What the bar shows: the non-empty fields, in order.
    wxString Shown() const;
    // The room for field `number`'s text in `rect`: x and width.
    void TextRoom(const wxRect& rect, int number, int* x, int* width) const;
    wxString Fit(wxDC& dc, const wxString& text, int width) const;

    // The last text announced in each field. A field that is blanked and then given back its
    // text (as while a menu shows its help) is not announced twice.
    std::vector<wxString> mAnnounced;
    std::vector<bool> mQuiet;
};
