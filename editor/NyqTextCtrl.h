// NyqTextCtrl: the text control of both workbench panes. It knows Nyquist's parentheses:
// it pairs them, colours the pair at the caret and moves the caret by S-expressions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/textctrl.h>

#include "editor/EditHistory.h"
#include "editor/GapText.h"
#include "editor/LispIndent.h"
#include "editor/ParenIndex.h"
#include "editor/ParenScan.h"
#include "editor/SexprMoves.h"
#include "editor/TrackedRanges.h"

class wxKeyEvent;
class wxMouseEvent;
class wxUpdateUIEvent;
class wxSysColourChangedEvent;

// Sent by a read-only NyqTextCtrl (the output view) when the user chooses one of its lines: a
// double click on it, or Enter with the caret in it. GetInt() is the line (a line break starts
// a new one). Queued, so that it comes after the toolkit has handled the click.
wxDECLARE_EVENT(wxEVT_NYQ_LINE_CHOSEN, wxCommandEvent);
#define EVT_NYQ_LINE_CHOSEN(id, fn) \
    wx__DECLARE_EVT1(wxEVT_NYQ_LINE_CHOSEN, id, wxCommandEventHandler(fn))

class NyqTextCtrl : public wxTextCtrl {
  public:
    NyqTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, long style);
    ~NyqTextCtrl() override;

    // The toolkit's modified flag, then a fresh paren index for the current text.
    void MarkDirty() override;

    void HighlightPair(long open, long close);

    // The whole text in UTF-8. GTK holds it as UTF-8 already: taken from the buffer it costs a
    // copy, where GetValue converts 4 MB twice on the way.
    std::string GetValueUtf8() const;

    void JumpToMatch();
    void JumpToTop();
    void JumpToHigher();
    void JumpToPrevious();
    void JumpToNext();

    // Puts the text at the end in the default style, as the toolkit does, but leaves the caret
    // and the selection where they are and scrolls at most once per turn of the event loop: the
    // view follows the end if it showed the end. The output view takes one call per printed
    // line, so each costs little more than the insertion itself: the style is applied to all
    // the lines appended in one turn of the event loop at once, before anything is drawn.
    void AppendText(const wxString& text) override;
    // ---- for the output view, which keeps only its latest lines ----
    // The number of lines of the text, a line break starting a new one (not display lines).
    long GetTextLineCount() const;
    // The position where text line `line` starts; -1 past the last line.
    long GetLineStart(long line) const;
    // How many of the text lines [from, to) end with `brk` ('\n', '\r' or U+2029; a "\r\n"
    // counts as '\n'). GTK takes each of these for a line break; the output view tells the
    // script's line ends from its own breaks of long lines by them.
    long CountLineBreaks(long from, long to, wxChar brk) const;
    // The first `count` text lines (at least one, not the last) become the one line `text`
    // (no line break in it) ended by a line feed, in the default style. The caret and the selection
    // stay with their text, and the view is not scrolled.
    void ReplaceLeadingLines(long count, const wxString& text);

    // Both apply the style still pending on appended text first.
    bool SetStyle(long start, long end, const wxTextAttr& style) override;
    bool GetStyle(long position, wxTextAttr& style) override;

    // ---- for the balance check before a run and the locations of its errors ----
    // The paren index of the current text, brought up to date, and the text as the index reads
    // it; null where the control keeps no copy of its text (read-only).
    const ParenIndex* CurrentParenIndex();
    const GapText& ScanText() const { return mText; }
    // `ranges` (not owned) follows every edit of the text until it is untracked; when the text
    // has to be taken afresh (edits went unseen), its stretches are dropped.
    void TrackRanges(TrackedRanges* ranges);
    void UntrackRanges(TrackedRanges* ranges);

    // The edit history (EditHistory.h): the toolkit's own does nothing on GTK. The read-only
    // output view records none.
    bool CanUndo() const override;
    void Undo() override;
    bool CanRedo() const override;
    void Redo() override;

    // ---- indentation (NyqTextCtrlIndent.cpp, LispIndent.h) ----
    // With auto indent on (the window sets it from its setting), Enter puts the new line's
    // indentation after the line end (removing the blanks left at the end of the line) and
    // Tab reindents; off, both keys do what the toolkit does.
    void SetAutoIndent(bool on) { mAutoIndent = on; }
    bool AutoIndent() const { return mAutoIndent; }
    // Reindents every line the selection touches, or the caret's line (Tab): one undo step,
    // only leading blanks change, the caret and the selection keep their place in the text
    // (at the indentation when they were inside it). False where nothing changed.
    bool ReindentSelection();
    // Reindents the whole text as one undo step.
    bool ReindentAll();

  protected:
    // SetValue and ChangeValue (a file loaded, the editor re-created) start a fresh history.
    void DoSetValue(const wxString& value, int flags) override;

  private:
    // Tests look inside through a probe of their own.
    friend class NyqTextCtrlProbe;

    // The hold on the native text buffer (NativeBuffer.cpp): its insert and delete signals keep
    // mText, the paren index and the history current.
    class Native;
    friend class Native;

    // ---- paren index and highlight (NyqTextCtrl.cpp) ----
    void RebuildParenMaps();
    void RemoveHighlight();
    // The character directly before position `pos` (as the scan reads it: exact for ASCII, the
    // only characters looked for); 0 at position 0.
    wxChar CharBefore(long pos) const;
    void FindPairAtCaret(long pos);
    long TextLength() const;
    // Whether mText holds the control's text: it is hooked to the native buffer (always on
    // GTK's multi-line control) and kept while the control is editable; a read-only control
    // (the output view) keeps no copy.
    bool TextIsKept() const;
    // Whether appended text still waits for its style (for the tests).
    bool AppendedStylePending() const;
    // Colours the character at `pos` as highlighted or normal, if it lies inside the text.
    void PaintPairChar(long pos, bool highlight);
    // SetStyle on [from, to) if that range lies inside the text, else nothing.
    void StyleInsideText(long from, long to, const wxTextAttr& style);

    // ---- S-expression moves (SexprMoves.cpp) ----
    // Applies `move` to the caret and the highlight.
    void Go(SexprMove move);

    // ---- edit history (NyqTextCtrlHistory.cpp) ----
    // Called by the native buffer before each insertion and deletion.
    void RecordEdit(EditHistory::Edit edit);
    // Whether edits are recorded now (not while replaying one, not when read-only).
    bool RecordsEdits() const;
    // Ends the step being recorded, if any.
    void FinishStep();
    void FinishProgramStep();
    // Applies one edit of a step to the native buffer, forwards or backwards.
    void Replay(const EditHistory::Edit& edit, bool forwards);

    // ---- indentation (NyqTextCtrlIndent.cpp) ----
    // Enter with auto indent; false where the toolkit's own Enter is wanted (in a string).
    bool InsertIndentedLineBreak();
    // Applies `changes` (in order) as one undo step of its own; the selection follows its text.
    void ApplyIndentChanges(const std::vector<IndentChange>& changes);

    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    // Queues wxEVT_NYQ_LINE_CHOSEN for the line holding `pos`.
    void ChooseLineAt(long pos);
    void OnUpdateUI(wxUpdateUIEvent& event);

    // ---- colours (NyqTextCtrl.cpp) ----
    // The normal colour from the control's own text colour, the highlight from its background.
    void TakeThemeColours();
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    ParenMap mOpenToClose;
    ParenMap mCloseToOpen;
    long mHighlightOpen;
    long mHighlightClose;
    long mLastCaretPos;
    wxTextAttr mHighlightStyle;
    wxTextAttr mNormalStyle;

    // The highlighted pair is painted as recorded: no edit and no other style since. Asked to
    // highlight that very pair again (the idle check right after a key-up does), the control
    // then has nothing to repaint; each repaint costs two to four toolkit style calls that each
    // walk the buffer's style runs (~0.6 M instructions at 4 MB).
    bool mHighlightShown = false;
    bool mStylingPair = false;

    std::unique_ptr<Native> mNative;
    // The control's text as the scan reads it, kept current from the native buffer while
    // mNative is attached.
    GapText mText;
    // The text changed while the control was read-only: mText is out of date until the
    // control is made editable again.
    bool mTextStale = false;
    // Keeps the two maps equal to a whole pass over mText, rescanning only around each edit.
    ParenIndex mIndex{mOpenToClose, mCloseToOpen};

    std::vector<TrackedRanges*> mTrackedRanges;

    EditHistory mHistory;
    // Nesting of the native buffer's user actions (a key, a paste, a cut...).
    int mUserActions = 0;
    // While set, edits are not recorded: undo and redo themselves, setting the whole value.
    int mQuiet = 0;
    bool mStepByUser = false;
    // The next user step came through the clipboard.
    bool mClipboardStep = false;
    bool mProgramStepQueued = false;
    // The next user step stands alone: it joins no typing run (an indentation key).
    bool mStandaloneStep = false;

    bool mAutoIndent = false;

    wxDECLARE_EVENT_TABLE();
};
