// NativeBuffer: NyqTextCtrl's hold on GTK's text buffer, the one place that knows GTK. Its
// insert and delete signals keep the control's copy of the text, its paren index and its edit
// history current; it replays history steps, reads single characters and appends text at the
// toolkit's own cost of an insertion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "editor/NyqTextCtrl.h"

// GTK's types as GTK declares them, so that this header needs no GTK header.
typedef struct _GtkTextView GtkTextView;
typedef struct _GtkTextBuffer GtkTextBuffer;
typedef struct _GtkTextTag GtkTextTag;
typedef struct _GtkTextIter GtkTextIter;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GtkWidget GtkWidget;
typedef struct _GObject GObject;
typedef struct _GParamSpec GParamSpec;
typedef struct _cairo cairo_t;

class NyqTextCtrl::Native {
  public:
    // The control's hold on its GTK text view; none where the control is no GtkTextView.
    static std::unique_ptr<Native> Hook(NyqTextCtrl& owner);

    Native(NyqTextCtrl& owner, GtkTextView* view);
    ~Native();
    // Whether a buffer is held: not while the control is frozen (the toolkit swaps in another).
    bool Attached() const;
    // ---- for the edit history ----
    EditHistory::Selection GetSelection() const;
    void Select(EditHistory::Selection sel);
    // Scrolls the caret into view.
    void ShowCaret();
    void Insert(long pos, const std::wstring& text);
    void Delete(long pos, long count);
    bool Editable() const;
    // Brackets edits that make one user action (one undo step), as a key's do.
    void BeginUserAction();
    void EndUserAction();
    // The character at `pos` (< the text's length), read from the buffer itself.
    wchar_t CharAt(long pos) const;
    // The whole text as the buffer holds it, in UTF-8.
    std::string TextUtf8() const;
    // ---- appends: text at the end at the cost of the insertion alone ----
    // False where only the toolkit's own AppendText gives the same result.
    bool Append(const wxString& text);
    bool StylePending() const;
    // ---- the output view's lines ----
    long LineCount() const;
    long LineStart(long line) const;
    long CountLineBreaks(long from, long to, wchar_t brk) const;
    // The first `count` text lines become the one line `text` (see NyqTextCtrl).
    void ReplaceLeadingLines(long count, const wxString& text);

    // ---- the paren highlight ----
    // Puts the highlight colour on the character at `pos` (< the text's length), or takes it
    // off so that the character shows the colour the rest of the text has. False when no
    // buffer is held.
    bool PaintHighlight(long pos, const wxColour& colour, bool on);
    // Applies the default style to the text appended since the last time.
    void FlushStyle();

  private:
    static unsigned InsertTextSignal();
    void ForgetStyleTags();
    static int OnFlushIdle(void* self);
    static int OnViewDraw(GtkWidget*, cairo_t*, void* self);
    static void OnViewCopy(GtkTextView*, void* self);
    void FollowEndIfShown();
    void StopFollowingEnd();
    static double Bottom(GtkAdjustment* adjustment);
    static int OnLaidOut(void* self);
    void Attach(GtkTextBuffer* buffer);
    void TakeText();
    void Detach();
    static void OnViewBuffer(GObject*, GParamSpec*, void* self);
    static void OnViewEditable(GObject*, GParamSpec*, void* self);
    static void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* where, char* text, int len,
                             void* self);
    static void OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end,
                              void* self);
    static void OnBeginUserAction(GtkTextBuffer*, void* self);
    static void OnEndUserAction(GtkTextBuffer*, void* self);
    static void OnClipboard(GtkTextView*, void* self);

    NyqTextCtrl& mOwner;
    GtkTextView* mView;
    GtkTextBuffer* mBuffer = nullptr;
    unsigned long mViewSignals[6] = {};
    unsigned long mSignals[4] = {};
    std::wstring mScratch;
    std::string mScratchUtf8;
    // The tags the toolkit gives text in the default style mStyleTagsFor.
    std::vector<GtkTextTag*> mStyleTags;
    wxTextAttr mStyleTagsFor;
    bool mStyleTagsKnown = false;
    // Appended text from this offset to the end still waits for mStyleTags; -1 if none.
    int mPendingFrom = -1;
    unsigned mFlushIdle = 0;
    // While an append of ours is going into the buffer.
    bool mAppending = false;
    // While the view follows the end of the text.
    unsigned mFollowIdle = 0;
    double mGlideFrom = -1;  // where the last scroll to the end started, while it may glide
    // The highlight's own tag in the held buffer, and the colour it gives.
    GtkTextTag* mHighlightTag = nullptr;
    wxColour mHighlightColour;
};
