#include "editor/NyqTextCtrl.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "editor/HighlightColour.h"
#include "editor/NativeBuffer.h"

// The control by concern: the paren index (ParenIndex.cpp, ParenScan.cpp), the highlight and
// the key and idle handlers (here), the S-expression moves (SexprMoves.cpp), the edit history
// (NyqTextCtrlHistory.cpp, EditHistory.cpp) and the GTK text buffer beneath it all
// (NativeBuffer.cpp).

wxDEFINE_EVENT(wxEVT_NYQ_LINE_CHOSEN, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(NyqTextCtrl, wxTextCtrl)
    EVT_KEY_UP(NyqTextCtrl::OnKeyUp)
    EVT_CHAR(NyqTextCtrl::OnChar)
    EVT_LEFT_DCLICK(NyqTextCtrl::OnLeftDoubleClick)
    EVT_UPDATE_UI(wxID_ANY, NyqTextCtrl::OnUpdateUI)
    EVT_SYS_COLOUR_CHANGED(NyqTextCtrl::OnSysColourChanged)
wxEND_EVENT_TABLE()

NyqTextCtrl::NyqTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                         const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style, wxDefaultValidator, wxTextCtrlNameStr),
      mHighlightOpen(-1),
      mHighlightClose(-1),
      mLastCaretPos(-1) {
    TakeThemeColours();
    mNative = Native::Hook(*this);
}

// clang-format on

NyqTextCtrl::~NyqTextCtrl() {
    // Unhook before the toolkit tears the widget down.
    mNative.reset();
}

// ---- paren index and highlight -------------------------------------------------------------

void NyqTextCtrl::MarkDirty() {
    wxTextCtrl::MarkDirty();
    RebuildParenMaps();
}

void NyqTextCtrl::RebuildParenMaps() {
    if (TextIsKept()) {
        // Only what changed since the last rebuild is scanned again; the toolkit marks the
        // control dirty on its own for most edits and the window does it again on the text
        // event, and the second finds nothing to do.
        mIndex.Refresh(mText);
        return;
    }
    const wxString text = GetValue();
    ScanParens(std::wstring_view(text.wc_str(), text.length()), mOpenToClose, mCloseToOpen);
    mIndex.Invalidate();
}

std::string NyqTextCtrl::GetValueUtf8() const {
    if (mNative && mNative->Attached()) {
        return mNative->TextUtf8();
    }
    const wxScopedCharBuffer bytes = GetValue().utf8_str();
    return std::string(bytes.data(), bytes.length());
}

bool NyqTextCtrl::TextIsKept() const {
    return mNative && mNative->Attached() && !mTextStale;
}

long NyqTextCtrl::TextLength() const {
    if (TextIsKept()) {
        return long(mText.Length());
    }
    return GetLastPosition();
}

wxChar NyqTextCtrl::CharBefore(long pos) const {
    // Asking the toolkit for the range (-1, 0) throws, so position 0 never gets that far.
    if (pos <= 0) {
        return 0;
    }
    if (TextIsKept()) {
        return size_t(pos) <= mText.Length()
                   ? wxChar(static_cast<unsigned char>(mText.At(size_t(pos - 1))))
                   : 0;
    }
    if (mNative && mNative->Attached()) {
        return pos <= GetLastPosition() ? mNative->CharAt(pos - 1) : 0;
    }
    const wxString range = GetRange(pos - 1, pos);
    return range.empty() ? 0 : wxChar(range[0]);
}

void NyqTextCtrl::FindPairAtCaret(long pos) {
    // No pairs, nothing to find (the output view's maps stay empty).
    if (mOpenToClose.empty()) {
        return;
    }
    const wxChar c = CharBefore(pos);
    long partner;
    if (c == '(' && mOpenToClose.Find(pos - 1, &partner)) {
        HighlightPair(pos - 1, partner);
    } else if (c == ')' && mCloseToOpen.Find(pos - 1, &partner)) {
        HighlightPair(partner, pos - 1);
    }
}

void NyqTextCtrl::StyleInsideText(long from, long to, const wxTextAttr& style) {
    // The toolkit asserts on a range past the end, and a recorded pair goes stale when the
    // text changes without a key (paste, undo, a file loaded).
    if (from >= 0 && from <= to && to <= TextLength()) {
        mStylingPair = true;
        SetStyle(from, to, style);
        mStylingPair = false;
    }
}

void NyqTextCtrl::PaintPairChar(long pos, bool highlight) {
    const wxTextAttr& style = highlight ? mHighlightStyle : mNormalStyle;
    if (pos < 0 || pos >= TextLength()) {
        return;
    }
    // On GTK a tag of the highlight's own: taken off, it leaves the character in the colour of
    // the rest of the text, which mNormalStyle holds.
    if (!mNative || !mNative->PaintHighlight(pos, style.GetTextColour(), highlight)) {
        StyleInsideText(pos, pos + 1, style);
    }
}

void NyqTextCtrl::HighlightPair(long open, long close) {
    if (mHighlightShown && open == mHighlightOpen && close == mHighlightClose) {
        return;
    }
    if (mHighlightOpen >= 0) {
        RemoveHighlight();
    }
    mHighlightOpen = open;
    mHighlightClose = close;
    PaintPairChar(open, true);
    PaintPairChar(close, true);
#ifndef __WXGTK__
    // Elsewhere the normal style on the empty range after each paren keeps text typed there
    // from taking the red. A GTK buffer gives inserted text no colour of its neighbours, so
    // there these two calls change nothing, yet each costs a walk through the text's style
    // runs (8 ms in a 4 MB script).
    StyleInsideText(open + 1, open + 1, mNormalStyle);
    StyleInsideText(close + 1, close + 1, mNormalStyle);
#endif
    mHighlightShown = true;
}

void NyqTextCtrl::RemoveHighlight() {
    // No Freeze()/Thaw() here: on GTK a thaw lays the whole text out again (seconds in a big
    // script), and the two style changes are painted together at the next frame anyway.
    PaintPairChar(mHighlightOpen, false);
    PaintPairChar(mHighlightClose, false);
    mHighlightOpen = -1;
    mHighlightClose = -1;
    mHighlightShown = false;
}

namespace {

// Keys that can neither change the text nor move the caret. On GTK the focused control sees
// the character event of a function key before the menu accelerator runs, so removing the
// highlight there would leave the S-expression moves (F8 to F12) nothing to start from.
bool KeyLeavesTextAlone(int code) {
    if (code >= WXK_F1 && code <= WXK_F24) {
        return true;
    }
    switch (code) {
        case WXK_SHIFT:
        case WXK_ALT:
        case WXK_CONTROL:
        case WXK_MENU:
        case WXK_CAPITAL:
        case WXK_NUMLOCK:
        case WXK_SCROLL:
        case WXK_WINDOWS_LEFT:
        case WXK_WINDOWS_RIGHT:
        case WXK_WINDOWS_MENU:
            return true;
        default:
            return false;
    }
}

}  // namespace

void NyqTextCtrl::OnChar(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (!IsEditable() && (code == WXK_RETURN || code == WXK_NUMPAD_ENTER)) {
        ChooseLineAt(GetInsertionPoint());
        return;
    }
    if (mHighlightOpen >= 0 && !KeyLeavesTextAlone(event.GetKeyCode())) {
        RemoveHighlight();
    }
    // Enter and Tab with auto indent (plain, or Enter with Shift as the toolkit takes it).
    const int mods = event.GetModifiers();
    if (mAutoIndent && IsEditable() && TextIsKept() && (mods & ~wxMOD_SHIFT) == 0) {
        if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && InsertIndentedLineBreak()) {
            return;
        }
        if (code == WXK_TAB && mods == 0) {
            ReindentSelection();
            return;
        }
    }
    event.Skip();
}

void NyqTextCtrl::OnLeftDoubleClick(wxMouseEvent& event) {
    event.Skip();
    long pos = 0;
    if (!IsEditable() && HitTest(event.GetPosition(), &pos) != wxTE_HT_UNKNOWN) {
        ChooseLineAt(pos);
    }
}

void NyqTextCtrl::ChooseLineAt(long pos) {
    long column = 0, line = 0;
    if (!PositionToXY(pos, &column, &line)) {
        return;
    }
    auto* event = new wxCommandEvent(wxEVT_NYQ_LINE_CHOSEN, GetId());
    event->SetEventObject(this);
    event->SetInt(int(line));
    wxQueueEvent(GetEventHandler(), event);
}

void NyqTextCtrl::OnKeyUp(wxKeyEvent& event) {
    event.Skip();
    FindPairAtCaret(GetInsertionPoint());
}

void NyqTextCtrl::OnUpdateUI(wxUpdateUIEvent& event) {
    const long pos = GetInsertionPoint();
    if (pos != mLastCaretPos) {
        FindPairAtCaret(pos);
        mLastCaretPos = pos;
    }
    event.Skip();
}

// ---- the index and tracked stretches, for runs ------------------------------------------------

const ParenIndex* NyqTextCtrl::CurrentParenIndex() {
    if (!TextIsKept()) {
        return nullptr;
    }
    mIndex.Refresh(mText);
    return &mIndex;
}

void NyqTextCtrl::TrackRanges(TrackedRanges* ranges) {
    UntrackRanges(ranges);
    mTrackedRanges.push_back(ranges);
}

void NyqTextCtrl::UntrackRanges(TrackedRanges* ranges) {
    mTrackedRanges.erase(std::remove(mTrackedRanges.begin(), mTrackedRanges.end(), ranges),
                         mTrackedRanges.end());
}

// ---- colours -------------------------------------------------------------------------------

void NyqTextCtrl::TakeThemeColours() {
    // The normal colour is the one the rest of the text has: the control's own text colour,
    // the theme's unless the program set another. The red stays red where it can be read.
    mNormalStyle.SetTextColour(GetForegroundColour());
    const wxColour bg = GetBackgroundColour();
    const Rgb red = HighlightRed({bg.Red(), bg.Green(), bg.Blue()});
    mHighlightStyle.SetTextColour(wxColour(red.r, red.g, red.b));
}

void NyqTextCtrl::OnSysColourChanged(wxSysColourChangedEvent& event) {
    event.Skip();
    TakeThemeColours();
    mHighlightShown = false;
    if (mHighlightOpen >= 0) {
        HighlightPair(mHighlightOpen, mHighlightClose);
    }
}

// ---- S-expression moves (SexprMoves.cpp) ------------------------------------------------------

void NyqTextCtrl::Go(SexprMove move) {
    const long caret = GetInsertionPoint();
    const std::optional<SexprPlace> to = MoveBySexpr(move, mOpenToClose, CharBefore(caret),
                                                     {caret, mHighlightOpen, mHighlightClose});
    if (to) {
        SetInsertionPoint(to->caret);
        HighlightPair(to->open, to->close);
    }
}

void NyqTextCtrl::JumpToMatch() {
    Go(SexprMove::Match);
}
void NyqTextCtrl::JumpToTop() {
    Go(SexprMove::Top);
}
void NyqTextCtrl::JumpToHigher() {
    Go(SexprMove::Higher);
}
void NyqTextCtrl::JumpToPrevious() {
    Go(SexprMove::Previous);
}
void NyqTextCtrl::JumpToNext() {
    Go(SexprMove::Next);
}
