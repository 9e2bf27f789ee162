/*
 * Builds a test harness around NyqTextCtrl: a frame wired like the workbench's script pane, a
 * probe into the control's private state, and helpers for EditorTest. Open shows the frame and
 * waits until the editor has the focus, so later keys reach it. Press sends a real key, then waits
 * on the frame's key-up counter, which a handler on the control bumps, until that key has been
 * handled.
 */
#include "tests/editor/EditorFixture.h"

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "editor/ParenScan.h"

// Copies every open-to-close entry of the control's paren map as an (open, close) pair, in the
// map's own iteration order.
std::vector<std::pair<long, long>> NyqTextCtrlProbe::Pairs() const {
    std::vector<std::pair<long, long>> out;
    for (const ParenMap::Entry& e : mCtrl->mOpenToClose) {
        out.emplace_back(e.key, e.value);
    }
    return out;
}

bool NyqTextCtrlProbe::KeepsText() const {
    return mCtrl->TextIsKept();
}

EditorFrame::EditorFrame(long style)
    : wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(500, 300)) {
    // As in the workbench, only the script editor (20016) is marked dirty on its text events;
    // the output view (20017) never is.
    const wxWindowID id = (style & wxTE_READONLY) ? 20017 : 20016;
    mEditor = new NyqTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    // Bound on the frame for id 20016 only: the control's text event travels up to its parent, and
    // the handler marks whichever control sent it.
    Bind(
        wxEVT_TEXT,
        [](wxCommandEvent& e) { static_cast<NyqTextCtrl*>(e.GetEventObject())->MarkDirty(); },
        20016);
    // Counted so Press can see its key arrive; Skip lets the control's own key handling run as
    // well.
    mEditor->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        ++mKeyUps;
        e.Skip();
    });

    auto* go = new wxMenu;
    go->Append(20009, "&Matching Paren\tF8");
    go->Append(20010, "&Top S-expr\tF9");
    go->Append(20011, "&Higher S-expr\tF10");
    go->Append(20012, "&Previous S-expr\tF11");
    go->Append(20013, "&Next S-expr\tF12");
    auto* edit = new wxMenu;
    edit->AppendSubMenu(go, "&Go to");
    auto* bar = new wxMenuBar;
    bar->Append(edit, "&Edit");
    SetMenuBar(bar);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { mEditor->JumpToMatch(); }, 20009);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { mEditor->JumpToTop(); }, 20010);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { mEditor->JumpToHigher(); }, 20011);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { mEditor->JumpToPrevious(); }, 20012);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { mEditor->JumpToNext(); }, 20013);
}

void EditorTest::SetUp() {
    WxTest::SetUp();
}

EditorFrame* EditorTest::Open(long style) {
    mFrame = new EditorFrame(style);
    mEditor = mFrame->Editor();
    mFrame->Show();
    mFrame->Raise();
    mEditor->SetFocus();
    WaitFor([this] { return mFrame->IsShownOnScreen() && mEditor->HasFocus(); });
    Settle();
    return mFrame;
}

void EditorTest::Press(int key, int modifiers) {
    // Only a key-up newer than this count ends the wait; on a timeout the check fails with the
    // key's code, but the test carries on.
    const int before = mFrame->KeyUps();
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    EXPECT_TRUE(WaitFor([&] { return mFrame->KeyUps() > before; })) << "key " << key << " lost";
    Settle();
}

std::vector<long> EditorTest::RedPositions() const {
    std::vector<long> red;
    const long n = mEditor->GetLastPosition();
    // Each position's style is fetched on its own; a position whose style cannot be read is left
    // out.
    for (long p = 0; p < n; ++p) {
        wxTextAttr attr;
        if (mEditor->GetStyle(p, attr) && attr.HasTextColour() &&
            attr.GetTextColour() == wxColour(255, 0, 0)) {
            red.push_back(p);
        }
    }
    return red;
}
