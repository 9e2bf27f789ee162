// The project window's status bar: drawn as the toolkit draws any status bar, and readable
// through the accessibility tree, where it is named by what it shows and announces each new
// text, so that a screen reader user learns how a run ended without looking.
#pragma once

#include <vector>

#include <wx/statusbr.h>

class ProjectStatusBar : public wxStatusBar {
  public:
    ProjectStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

    void SetFieldsCount(int number = 1, const int* widths = nullptr) override;

  protected:
    // Every change of a field's text passes here: set, pushed or popped.
    void DoUpdateStatusText(int number) override;

  private:
    // What the bar shows: the non-empty fields, in order.
    wxString Shown() const;

    // The last text announced in each field. A field that is blanked and then given back its
    // text (as while a menu shows its help) is not announced twice.
    std::vector<wxString> mAnnounced;
};
