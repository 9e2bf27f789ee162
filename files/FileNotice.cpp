#include "files/FileNotice.h"

#include "bench/CommandIds.h"

// clang-format off
wxBEGIN_EVENT_TABLE(FileNotice, wxInfoBar)
    EVT_BUTTON(IDM_FILE_RELOAD, FileNotice::OnCommandButton)
wxEND_EVENT_TABLE()
    // clang-format on

    FileNotice::FileNotice(wxWindow* parent)
    : wxInfoBar(parent) {}

// The line stays: what the command does decides what the line says next.
void FileNotice::OnCommandButton(wxCommandEvent& event) {
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(command);
}
