#include "NyqTextCtrl.h"

wxBEGIN_EVENT_TABLE(NyqTextCtrl, wxTextCtrl)
wxEND_EVENT_TABLE()

NyqTextCtrl::NyqTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                         const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style, wxDefaultValidator, wxTextCtrlNameStr) {}

NyqTextCtrl::~NyqTextCtrl() = default;

void NyqTextCtrl::MarkDirty() {
    wxTextCtrl::MarkDirty();
    RebuildParenMaps();
}

void NyqTextCtrl::RebuildParenMaps() {}

void NyqTextCtrl::HighlightPair(long, long) {}
void NyqTextCtrl::JumpToMatch() {}
void NyqTextCtrl::JumpToTop() {}
void NyqTextCtrl::JumpToHigher() {}
void NyqTextCtrl::JumpToPrevious() {}
void NyqTextCtrl::JumpToNext() {}
