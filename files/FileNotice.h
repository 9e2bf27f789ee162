// FileNotice: the notice line above the workbench's panes. A button on it is one of the
// window's commands: its click reaches the window as the menu command of the same id, where the
// toolkit's own info bar would only close itself.
#pragma once

#include <wx/infobar.h>

class FileNotice : public wxInfoBar {
  public:
    explicit FileNotice(wxWindow* parent);

  private:
    void OnCommandButton(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
