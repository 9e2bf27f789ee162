// NyqTextCtrl: the text control of both workbench panes. It knows Nyquist's parentheses:
// it pairs them, colours the pair at the caret and moves the caret by S-expressions.
#pragma once

#include <wx/textctrl.h>

class NyqTextCtrl : public wxTextCtrl {
public:
    NyqTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, long style);
    ~NyqTextCtrl() override;

    // The toolkit's modified flag, then a fresh paren index for the current text.
    void MarkDirty() override;

    void HighlightPair(long open, long close);

    void JumpToMatch();
    void JumpToTop();
    void JumpToHigher();
    void JumpToPrevious();
    void JumpToNext();

private:
    void RebuildParenMaps();

    wxDECLARE_EVENT_TABLE();
};
