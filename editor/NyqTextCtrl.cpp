#include "NyqTextCtrl.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "TextDecoding.h"

// ---------------------------------------------------------------------------------------------
// The native buffer.
//
// On GTK the multi-line control is a GtkTextView whose buffer tells of every insertion and
// deletion before it happens, and before the "changed" signal that the toolkit turns into the
// text event. Mirroring each edit there keeps mText equal to GetValue() at every text event,
// without ever copying the whole text out of the control.
//
// The toolkit swaps a placeholder buffer into the view while the control is frozen and puts
// its own back on thaw; a control created inside a frozen parent starts frozen. So the buffer
// is taken from the view only while the control is not frozen, and again whenever the view's
// buffer changes then.

namespace {

void EncodeUtf8(std::wstring_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (const wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

}  // namespace

class NyqTextCtrl::Native {
public:
    Native(NyqTextCtrl& owner, GtkTextView* view) : mOwner(owner), mView(view) {
        g_object_ref(mView);
        mViewSignals[0] =
            g_signal_connect(mView, "notify::buffer", G_CALLBACK(OnViewBuffer), this);
        // A paste or cut is a step of its own even when it is one character long.
        mViewSignals[1] =
            g_signal_connect(mView, "paste-clipboard", G_CALLBACK(OnClipboard), this);
        mViewSignals[2] = g_signal_connect(mView, "cut-clipboard", G_CALLBACK(OnClipboard), this);
        mViewSignals[3] =
            g_signal_connect(mView, "notify::editable", G_CALLBACK(OnViewEditable), this);
        // Appended text is styled before it is drawn or copied.
        mViewSignals[4] = g_signal_connect(mView, "draw", G_CALLBACK(OnViewDraw), this);
        mViewSignals[5] = g_signal_connect(mView, "copy-clipboard", G_CALLBACK(OnViewCopy), this);
        if (!mOwner.IsFrozen()) {
            Attach(gtk_text_view_get_buffer(mView));
        }
    }

    ~Native() {
        StopFollowingEnd();
        // Nothing is drawn any more: the pending style is dropped.
        mPendingFrom = -1;
        if (mFlushIdle) {
            g_source_remove(mFlushIdle);
            mFlushIdle = 0;
        }
        Detach();
        for (gulong id : mViewSignals) {
            g_signal_handler_disconnect(mView, id);
        }
        g_object_unref(mView);
    }

    bool Attached() const { return mBuffer != nullptr; }

    EditHistory::Selection GetSelection() const {
        GtkTextIter caret, anchor;
        gtk_text_buffer_get_iter_at_mark(mBuffer, &caret, gtk_text_buffer_get_insert(mBuffer));
        gtk_text_buffer_get_iter_at_mark(mBuffer, &anchor,
                                         gtk_text_buffer_get_selection_bound(mBuffer));
        return {gtk_text_iter_get_offset(&caret), gtk_text_iter_get_offset(&anchor)};
    }

    void Select(EditHistory::Selection sel) {
        GtkTextIter caret, anchor;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &caret, gint(sel.caret));
        gtk_text_buffer_get_iter_at_offset(mBuffer, &anchor, gint(sel.anchor));
        gtk_text_buffer_select_range(mBuffer, &caret, &anchor);
        gtk_text_view_scroll_mark_onscreen(mView, gtk_text_buffer_get_insert(mBuffer));
    }

    void Insert(long pos, const std::wstring& text) {
        EncodeUtf8(text, mScratchUtf8);
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, gint(pos));
        gtk_text_buffer_insert(mBuffer, &at, mScratchUtf8.data(), gint(mScratchUtf8.size()));
    }

    void Delete(long pos, long count) {
        GtkTextIter from, to;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &from, gint(pos));
        gtk_text_buffer_get_iter_at_offset(mBuffer, &to, gint(pos + count));
        gtk_text_buffer_delete(mBuffer, &from, &to);
    }

    bool Editable() const { return gtk_text_view_get_editable(mView); }

    // The character at `pos` (< the text's length), read from the buffer itself.
    wchar_t CharAt(long pos) const {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &at, gint(pos));
        return wchar_t(gtk_text_iter_get_char(&at));
    }

    // AppendText without the toolkit's per-call costs. Its AppendText moves the caret to the
    // end (laying out the caret's line) and scrolls there on every call, converts the text
    // into a fresh buffer, and styles the new text through a handler that rebuilds the tag
    // names and clears old tags first (15 us a line with the workbench's output font, where
    // the text itself costs 7 us). Here the text goes in at the end with the toolkit's
    // handlers blocked, and the default style's tags (the toolkit's own, as it applied them to
    // an earlier append) are applied to everything appended since the last turn of the event
    // loop at once, before anything is laid out, drawn, edited or asked about its style.
    // Returns false where only the toolkit's way gives the same result.
    bool Append(const wxString& text) {
        const wxTextAttr& style = mOwner.GetDefaultStyle();
        // Paragraph attributes restyle whole lines and links are looked for in the new text:
        // both happen in the toolkit's own handler only.
        if (!mBuffer || text.empty() || mOwner.IsFrozen() ||
            (mOwner.GetWindowStyleFlag() & wxTE_AUTO_URL) ||
            (style.GetFlags() & wxTEXT_ATTR_PARAGRAPH)) {
            FlushStyle();
            return false;
        }
        const bool tagsKnown = mStyleTagsKnown && style == mStyleTagsFor;
        if (!tagsKnown) {
            FlushStyle();
        }
        EncodeUtf8(std::wstring_view(text.wc_str(), text.length()), mScratchUtf8);
        FollowEndIfShown();

        GtkTextIter end;
        gtk_text_buffer_get_end_iter(mBuffer, &end);
        const gint start = gtk_text_iter_get_offset(&end);
        // As the toolkit's WriteText: a change by the program does not mark the control
        // modified, and the text is no key's input method commit. The text event is sent
        // below, once the buffer is done with the insertion, so that its handlers may ask for
        // styles (which applies the pending ones) without disturbing the insertion.
        mOwner.IgnoreNextTextUpdate();
        GdkEventKey* const imKey = mOwner.m_imKeyEvent;
        mOwner.m_imKeyEvent = nullptr;
        mAppending = true;
        if (tagsKnown) {
            const auto match = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
            const gpointer toolkit = static_cast<wxTextCtrl*>(&mOwner);
            g_signal_handlers_block_matched(mBuffer, match, InsertTextSignal(), 0, nullptr, nullptr,
                                            toolkit);
            gtk_text_buffer_insert(mBuffer, &end, mScratchUtf8.data(), gint(mScratchUtf8.size()));
            g_signal_handlers_unblock_matched(mBuffer, match, InsertTextSignal(), 0, nullptr,
                                              nullptr, toolkit);
            if (!mStyleTags.empty() && mPendingFrom < 0) {
                mPendingFrom = start;
                mFlushIdle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnFlushIdle, this, nullptr);
            }
        } else {
            // The toolkit styles this one; fresh text carries no tags of its neighbours, so
            // what it has now is exactly what the toolkit gives text in this default style.
            gtk_text_buffer_insert(mBuffer, &end, mScratchUtf8.data(), gint(mScratchUtf8.size()));
            GtkTextIter first;
            gtk_text_buffer_get_iter_at_offset(mBuffer, &first, start);
            ForgetStyleTags();
            GSList* tags = gtk_text_iter_get_tags(&first);
            for (GSList* t = tags; t; t = t->next) {
                mStyleTags.push_back(GTK_TEXT_TAG(g_object_ref(t->data)));
            }
            g_slist_free(tags);
            mStyleTagsFor = style;
            mStyleTagsKnown = true;
        }
        mAppending = false;
        mOwner.m_imKeyEvent = imKey;
        // Resets the count in case no change was reported.
        mOwner.IgnoreTextUpdate();
        wxTextEntryBase::SendTextUpdatedEvent(&mOwner);
        return true;
    }

    bool StylePending() const { return mPendingFrom >= 0; }

    long LineCount() const { return gtk_text_buffer_get_line_count(mBuffer); }

    long LineStart(long line) const {
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_line(mBuffer, &at, gint(line));
        return gtk_text_iter_get_offset(&at);
    }

    // The first `count` text lines become the one line `text`: the first line's characters are
    // rewritten in the default style (with the tags an append learnt, when it did: the
    // toolkit's handler would set up its tags again), then the lines after it deleted. GTK's
    // view still lays out the whole text again after such a change at the top (about as long
    // as laying it out afresh), so callers do this rarely. The caret and the selection keep to
    // their text (moved to just after the new line when theirs went), and nothing is
    // scrolled: a view that follows the end goes on following it, one scrolled elsewhere
    // stays put.
    void ReplaceLeadingLines(long count, const wxString& text) {
        FlushStyle();
        const EditHistory::Selection selection = GetSelection();
        const long end = LineStart(count);
        GtkTextIter from, to;
        // The first line's characters, its line break kept.
        gtk_text_buffer_get_start_iter(mBuffer, &from);
        to = from;
        if (!gtk_text_iter_ends_line(&to)) {
            gtk_text_iter_forward_to_line_end(&to);
            gtk_text_buffer_delete(mBuffer, &from, &to);
        }
        EncodeUtf8(std::wstring_view(text.wc_str(), text.length()), mScratchUtf8);
        gtk_text_buffer_get_start_iter(mBuffer, &from);
        if (mStyleTagsKnown && mOwner.GetDefaultStyle() == mStyleTagsFor) {
            // The default style's tags as an append learnt them: the toolkit's handler would
            // set up its tags again.
            const auto match = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
            const gpointer toolkit = static_cast<wxTextCtrl*>(&mOwner);
            g_signal_handlers_block_matched(mBuffer, match, InsertTextSignal(), 0, nullptr,
                                            nullptr, toolkit);
            gtk_text_buffer_insert(mBuffer, &from, mScratchUtf8.data(), gint(mScratchUtf8.size()));
            g_signal_handlers_unblock_matched(mBuffer, match, InsertTextSignal(), 0, nullptr,
                                              nullptr, toolkit);
            GtkTextIter first;
            gtk_text_buffer_get_start_iter(mBuffer, &first);
            gtk_text_buffer_get_iter_at_offset(mBuffer, &to, gint(text.length()));
            for (GtkTextTag* tag : mStyleTags) {
                gtk_text_buffer_apply_tag(mBuffer, tag, &first, &to);
            }
        } else {
            gtk_text_buffer_insert(mBuffer, &from, mScratchUtf8.data(), gint(mScratchUtf8.size()));
        }
        // Then the lines after it.
        if (count > 1) {
            gtk_text_buffer_get_iter_at_line(mBuffer, &from, 1);
            gtk_text_buffer_get_iter_at_line(mBuffer, &to, gint(count));
            gtk_text_buffer_delete(mBuffer, &from, &to);
        }
        const long kept = long(text.length()) + 1;
        const auto moved = [&](long pos) { return pos < end ? kept : pos - end + kept; };
        GtkTextIter caret, anchor;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &caret, gint(moved(selection.caret)));
        gtk_text_buffer_get_iter_at_offset(mBuffer, &anchor, gint(moved(selection.anchor)));
        gtk_text_buffer_select_range(mBuffer, &caret, &anchor);
    }

    // Applies the default style to the text appended since the last time.
    void FlushStyle() {
        if (mPendingFrom < 0) {
            return;
        }
        const gint from = mPendingFrom;
        mPendingFrom = -1;
        if (mFlushIdle) {
            g_source_remove(mFlushIdle);
            mFlushIdle = 0;
        }
        if (!mBuffer) {
            return;
        }
        GtkTextIter first, end;
        gtk_text_buffer_get_iter_at_offset(mBuffer, &first, from);
        gtk_text_buffer_get_end_iter(mBuffer, &end);
        for (GtkTextTag* tag : mStyleTags) {
            gtk_text_buffer_apply_tag(mBuffer, tag, &first, &end);
        }
    }

private:
    static guint InsertTextSignal() {
        static const guint id = g_signal_lookup("insert-text", GTK_TYPE_TEXT_BUFFER);
        return id;
    }

    void ForgetStyleTags() {
        for (GtkTextTag* tag : mStyleTags) {
            g_object_unref(tag);
        }
        mStyleTags.clear();
        mStyleTagsKnown = false;
    }

    // Before the next redraw or layout, which run at lower priorities.
    static gboolean OnFlushIdle(gpointer self) {
        auto* native = static_cast<Native*>(self);
        native->mFlushIdle = 0;
        native->FlushStyle();
        return G_SOURCE_REMOVE;
    }

    static gboolean OnViewDraw(GtkWidget*, cairo_t*, gpointer self) {
        static_cast<Native*>(self)->FlushStyle();
        return FALSE;
    }

    static void OnViewCopy(GtkTextView*, gpointer self) {
        static_cast<Native*>(self)->FlushStyle();
    }

    // ---- following the end ----
    //
    // Appends scroll nothing themselves. If the view shows the end when an append comes, the
    // end is scrolled into view once the new lines are laid out. Meanwhile the view stays
    // where it is: putting it back at the bottom each time the layout grows the scroll bar's
    // range made every step of the layout scroll and draw the view again, which cost more
    // than the layout itself. A view scrolled away from the end stays where the user put it.

    void FollowEndIfShown() {
        if (mFollowIdle) {
            return;
        }
        GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(mView));
        if (!adjustment) {
            return;
        }
        // The scroll to the end glides: a view on its way down from where the last scroll
        // started still follows. One the user moved up from there does not.
        const double value = gtk_adjustment_get_value(adjustment);
        const bool gliding = mGlideFrom >= 0 && value >= mGlideFrom - 0.5;
        mGlideFrom = -1;
        if (!gliding && value < Bottom(adjustment) - 0.5) {
            return;
        }
        // After the layout's own idle work, which runs at the priority just above.
        mFollowIdle =
            g_idle_add_full(GTK_TEXT_VIEW_PRIORITY_VALIDATE + 1, OnLaidOut, this, nullptr);
    }

    void StopFollowingEnd() {
        if (mFollowIdle) {
            g_source_remove(mFollowIdle);
            mFollowIdle = 0;
        }
    }

    static double Bottom(GtkAdjustment* adjustment) {
        return gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    }

    static gboolean OnLaidOut(gpointer self) {
        auto* native = static_cast<Native*>(self);
        native->mFollowIdle = 0;
        native->StopFollowingEnd();
        GtkTextBuffer* buffer = native->mBuffer;
        if (buffer && !native->mOwner.IsFrozen()) {
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(buffer, &end);
            GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
            GtkAdjustment* adjustment =
                gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(native->mView));
            if (adjustment) {
                native->mGlideFrom = gtk_adjustment_get_value(adjustment);
            }
            gtk_text_view_scroll_mark_onscreen(native->mView, mark);
            gtk_text_buffer_delete_mark(buffer, mark);
        }
        return G_SOURCE_REMOVE;
    }

    void Attach(GtkTextBuffer* buffer) {
        if (buffer == mBuffer) {
            return;
        }
        Detach();
        if (!buffer) {
            return;
        }
        mBuffer = GTK_TEXT_BUFFER(g_object_ref(buffer));
        mSignals[0] = g_signal_connect(mBuffer, "insert-text", G_CALLBACK(OnInsertText), this);
        mSignals[1] = g_signal_connect(mBuffer, "delete-range", G_CALLBACK(OnDeleteRange), this);
        mSignals[2] =
            g_signal_connect(mBuffer, "begin-user-action", G_CALLBACK(OnBeginUserAction), this);
        mSignals[3] =
            g_signal_connect(mBuffer, "end-user-action", G_CALLBACK(OnEndUserAction), this);
        mOwner.mTextStale = true;
        TakeText();
        // Positions recorded against another buffer mean nothing in this one.
        mOwner.mHistory.Clear();
        mOwner.mUserActions = 0;
    }

    // Copies the whole text into mText if it is out of date and the control keeps a copy.
    void TakeText() {
        if (!mOwner.mTextStale || !Editable()) {
            return;
        }
        const wxString text = mOwner.GetValue();
        mOwner.mText.Assign(std::wstring_view(text.wc_str(), text.length()));
        ++mOwner.mTextVersion;
        mOwner.mTextStale = false;
    }

    void Detach() {
        if (!mBuffer) {
            return;
        }
        FlushStyle();
        for (gulong& id : mSignals) {
            g_signal_handler_disconnect(mBuffer, id);
            id = 0;
        }
        g_object_unref(mBuffer);
        mBuffer = nullptr;
        ForgetStyleTags();
    }

    static void OnViewBuffer(GObject*, GParamSpec*, gpointer self) {
        auto* native = static_cast<Native*>(self);
        if (!native->mOwner.IsFrozen()) {
            native->Attach(gtk_text_view_get_buffer(native->mView));
        }
    }

    static void OnViewEditable(GObject*, GParamSpec*, gpointer self) {
        auto* native = static_cast<Native*>(self);
        if (native->mBuffer && native->mOwner.mTextStale && native->Editable()) {
            native->TakeText();
            // Edits made while read-only were not recorded: the steps before them no longer
            // fit the text.
            native->mOwner.mHistory.Clear();
        }
    }

    static void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* where, gchar* text, gint len,
                             gpointer self) {
        auto* native = static_cast<Native*>(self);
        NyqTextCtrl& owner = native->mOwner;
        if (native->mPendingFrom >= 0 && !native->mAppending) {
            // Another change: the appended text gets its style first. Styling moves nothing,
            // but the buffer's iterators must be taken afresh afterwards.
            const gint at = gtk_text_iter_get_offset(where);
            native->FlushStyle();
            gtk_text_buffer_get_iter_at_offset(buffer, where, at);
        }
        // A read-only control (the output view) is never scanned and records no history.
        if (owner.mTextStale || !native->Editable()) {
            owner.mTextStale = true;
            return;
        }
        native->mScratch.clear();
        DecodeUtf8(text, len < 0 ? std::char_traits<char>::length(text) : size_t(len),
                   native->mScratch);
        const long pos = gtk_text_iter_get_offset(where);
        if (owner.RecordsEdits()) {
            owner.RecordEdit({pos, native->mScratch, true});
        }
        owner.mText.Insert(size_t(pos), native->mScratch);
        ++owner.mTextVersion;
    }

    static void OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end,
                              gpointer self) {
        auto* native = static_cast<Native*>(self);
        NyqTextCtrl& owner = native->mOwner;
        if (native->mPendingFrom >= 0) {
            const gint from = gtk_text_iter_get_offset(start);
            const gint to = gtk_text_iter_get_offset(end);
            native->FlushStyle();
            gtk_text_buffer_get_iter_at_offset(buffer, start, from);
            gtk_text_buffer_get_iter_at_offset(buffer, end, to);
        }
        if (owner.mTextStale || !native->Editable()) {
            owner.mTextStale = true;
            return;
        }
        const gint from = gtk_text_iter_get_offset(start);
        const gint to = gtk_text_iter_get_offset(end);
        if (from == to) {
            return;
        }
        const size_t lo = size_t(std::min(from, to)), hi = size_t(std::max(from, to));
        if (owner.RecordsEdits()) {
            // The copy holds only what the scan reads: the history takes the characters
            // themselves from the buffer, where they still are.
            gchar* removed =
                gtk_text_iter_get_slice(from < to ? start : end, from < to ? end : start);
            native->mScratch.clear();
            DecodeUtf8(removed, std::char_traits<char>::length(removed), native->mScratch);
            g_free(removed);
            owner.RecordEdit({long(lo), native->mScratch, false});
        }
        owner.mText.Erase(lo, hi - lo);
        ++owner.mTextVersion;
    }

    static void OnBeginUserAction(GtkTextBuffer*, gpointer self) {
        NyqTextCtrl& owner = static_cast<Native*>(self)->mOwner;
        if (owner.mUserActions++ == 0) {
            // What the program changed before this key or paste is a step of its own.
            owner.FinishStep();
        }
    }

    static void OnEndUserAction(GtkTextBuffer*, gpointer self) {
        NyqTextCtrl& owner = static_cast<Native*>(self)->mOwner;
        if (owner.mUserActions > 0 && --owner.mUserActions == 0) {
            owner.FinishStep();
        }
    }

    static void OnClipboard(GtkTextView*, gpointer self) {
        auto* native = static_cast<Native*>(self);
        native->FlushStyle();
        native->mOwner.mClipboardStep = true;
    }

    NyqTextCtrl& mOwner;
    GtkTextView* mView;
    GtkTextBuffer* mBuffer = nullptr;
    gulong mViewSignals[6] = {};
    gulong mSignals[4] = {};
    std::wstring mScratch;
    std::string mScratchUtf8;
    // The tags the toolkit gives text in the default style mStyleTagsFor.
    std::vector<GtkTextTag*> mStyleTags;
    wxTextAttr mStyleTagsFor;
    bool mStyleTagsKnown = false;
    // Appended text from this offset to the end still waits for mStyleTags; -1 if none.
    gint mPendingFrom = -1;
    guint mFlushIdle = 0;
    // While an append of ours is going into the buffer.
    bool mAppending = false;
    // While the view follows the end of the text.
    guint mFollowIdle = 0;
    double mGlideFrom = -1;  // where the last scroll to the end started, while it may glide
};

// ---------------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(NyqTextCtrl, wxTextCtrl)
    EVT_KEY_UP(NyqTextCtrl::OnKeyUp)
    EVT_CHAR(NyqTextCtrl::OnChar)
    EVT_UPDATE_UI(wxID_ANY, NyqTextCtrl::OnUpdateUI)
wxEND_EVENT_TABLE()

NyqTextCtrl::NyqTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                         const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style, wxDefaultValidator, wxTextCtrlNameStr),
      mHighlightOpen(-1),
      mHighlightClose(-1),
      mLastCaretPos(-1) {
    mHighlightStyle.SetTextColour(*wxRED);
    mNormalStyle.SetTextColour(*wxBLACK);
    GtkWidget* widget = GetConnectWidget();
    if (widget && GTK_IS_TEXT_VIEW(widget)) {
        mNative = std::make_unique<Native>(*this, GTK_TEXT_VIEW(widget));
    }
}

NyqTextCtrl::~NyqTextCtrl() {
    // Unhook before the toolkit tears the widget down.
    mNative.reset();
}

void NyqTextCtrl::MarkDirty() {
    wxTextCtrl::MarkDirty();
    RebuildParenMaps();
}

void NyqTextCtrl::RebuildParenMaps() {
    if (TextIsKept()) {
        // The toolkit marks the control dirty on its own for most edits and the window does
        // it again on the text event: the second pass would find the same pairs.
        if (mScannedVersion == mTextVersion) {
            return;
        }
        mScanner.Begin(mOpenToClose, mCloseToOpen);
        const std::string_view front = mText.Front(), back = mText.Back();
        mScanner.Feed(front.data(), front.size());
        mScanner.Feed(back.data(), back.size());
        mScanner.End();
        mScannedVersion = mTextVersion;
        return;
    }
    const wxString text = GetValue();
    ScanParens(std::wstring_view(text.wc_str(), text.length()), mOpenToClose, mCloseToOpen);
}

bool NyqTextCtrl::TextIsKept() const { return mNative && mNative->Attached() && !mTextStale; }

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
        SetStyle(from, to, style);
    }
}

void NyqTextCtrl::HighlightPair(long open, long close) {
    if (mHighlightOpen >= 0) {
        RemoveHighlight();
    }
    mHighlightOpen = open;
    mHighlightClose = close;
    StyleInsideText(open, open + 1, mHighlightStyle);
    StyleInsideText(close, close + 1, mHighlightStyle);
#ifndef __WXGTK__
    // Elsewhere the normal style on the empty range after each paren keeps text typed there
    // from taking the red. A GTK buffer gives inserted text no colour of its neighbours, so
    // there these two calls change nothing, yet each costs a walk through the text's style
    // runs (8 ms in a 4 MB script).
    StyleInsideText(open + 1, open + 1, mNormalStyle);
    StyleInsideText(close + 1, close + 1, mNormalStyle);
#endif
}

void NyqTextCtrl::AppendText(const wxString& text) {
    if (!mNative || !mNative->Append(text)) {
        wxTextCtrl::AppendText(text);
    }
}

bool NyqTextCtrl::AppendedStylePending() const { return mNative && mNative->StylePending(); }

long NyqTextCtrl::GetTextLineCount() const {
    if (mNative && mNative->Attached()) {
        return mNative->LineCount();
    }
    // The toolkit's own count is of display lines; count the line breaks instead.
    const wxString text = GetValue();
    long lines = 1;
    for (const wxUniChar c : text) {
        lines += c == '\n';
    }
    return lines;
}

long NyqTextCtrl::GetLineStart(long line) const {
    if (line <= 0) {
        return 0;
    }
    if (line >= GetTextLineCount()) {
        return -1;
    }
    if (mNative && mNative->Attached()) {
        return mNative->LineStart(line);
    }
    // The toolkit has no position for an empty last line.
    const long pos = XYToPosition(0, line);
    return pos >= 0 ? pos : GetLastPosition();
}

void NyqTextCtrl::ReplaceLeadingLines(long count, const wxString& text) {
    if (count < 1 || count >= GetTextLineCount()) {
        return;
    }
    if (mNative && mNative->Attached()) {
        mNative->ReplaceLeadingLines(count, text);
        return;
    }
    Replace(0, GetLineStart(count), text + "\n");
}

bool NyqTextCtrl::SetStyle(long start, long end, const wxTextAttr& style) {
    if (mNative) {
        mNative->FlushStyle();
    }
    return wxTextCtrl::SetStyle(start, end, style);
}

bool NyqTextCtrl::GetStyle(long position, wxTextAttr& style) {
    if (mNative) {
        mNative->FlushStyle();
    }
    return wxTextCtrl::GetStyle(position, style);
}

void NyqTextCtrl::RemoveHighlight() {
    // No Freeze()/Thaw() here: on GTK a thaw lays the whole text out again (seconds in a big
    // script), and the two style changes are painted together at the next frame anyway.
    StyleInsideText(mHighlightOpen, mHighlightOpen + 1, mNormalStyle);
    StyleInsideText(mHighlightClose, mHighlightClose + 1, mNormalStyle);
    mHighlightOpen = -1;
    mHighlightClose = -1;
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
    event.Skip();
    if (mHighlightOpen >= 0 && !KeyLeavesTextAlone(event.GetKeyCode())) {
        RemoveHighlight();
    }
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

// ---- edit history ------------------------------------------------------------------------------

bool NyqTextCtrl::RecordsEdits() const { return mQuiet == 0 && mNative->Editable(); }

void NyqTextCtrl::RecordEdit(EditHistory::Edit edit) {
    if (!RecordsEdits()) {
        return;
    }
    if (!mHistory.IsOpen()) {
        mHistory.Open(mNative->GetSelection());
        mStepByUser = mUserActions > 0;
        if (!mStepByUser && !mProgramStepQueued) {
            // Everything the program changes in one turn of the event loop (a Replace is a
            // removal and an insertion) is one step.
            mProgramStepQueued = true;
            CallAfter(&NyqTextCtrl::FinishProgramStep);
        }
    }
    mHistory.Record(std::move(edit));
}

void NyqTextCtrl::FinishProgramStep() {
    mProgramStepQueued = false;
    if (!mStepByUser) {
        FinishStep();
    }
}

void NyqTextCtrl::FinishStep() {
    if (!mHistory.IsOpen()) {
        return;
    }
    mHistory.Close(mNative->GetSelection(), mStepByUser, mClipboardStep);
    if (mStepByUser) {
        mClipboardStep = false;
    }
}

void NyqTextCtrl::Replay(const EditHistory::Edit& edit, bool forwards) {
    if (edit.inserted == forwards) {
        mNative->Insert(edit.pos, edit.text);
    } else {
        mNative->Delete(edit.pos, long(edit.text.size()));
    }
}

bool NyqTextCtrl::CanUndo() const {
    if (!mNative || !mNative->Attached()) {
        return wxTextCtrl::CanUndo();
    }
    return mNative->Editable() && (mHistory.CanUndo() || mHistory.IsOpen());
}

bool NyqTextCtrl::CanRedo() const {
    if (!mNative || !mNative->Attached()) {
        return wxTextCtrl::CanRedo();
    }
    return mNative->Editable() && mHistory.CanRedo() && !mHistory.IsOpen();
}

void NyqTextCtrl::Undo() {
    if (!mNative || !mNative->Attached()) {
        wxTextCtrl::Undo();
        return;
    }
    if (mUserActions > 0 || !mNative->Editable()) {
        return;
    }
    FinishStep();
    if (!mHistory.CanUndo()) {
        return;
    }
    // The step stays in the history while it is replayed; nothing records meanwhile.
    const EditHistory::Step& step = mHistory.TakeUndo();
    ++mQuiet;
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) {
        Replay(*it, false);
    }
    --mQuiet;
    mNative->Select(step.before);
}

void NyqTextCtrl::Redo() {
    if (!mNative || !mNative->Attached()) {
        wxTextCtrl::Redo();
        return;
    }
    if (mUserActions > 0 || !mNative->Editable()) {
        return;
    }
    FinishStep();
    if (!mHistory.CanRedo()) {
        return;
    }
    const EditHistory::Step& step = mHistory.TakeRedo();
    ++mQuiet;
    for (const EditHistory::Edit& edit : step.edits) {
        Replay(edit, true);
    }
    --mQuiet;
    mNative->Select(step.after);
}

void NyqTextCtrl::DoSetValue(const wxString& value, int flags) {
    ++mQuiet;
    wxTextCtrl::DoSetValue(value, flags);
    --mQuiet;
    mHistory.Clear();
}

// ---- S-expression moves ----------------------------------------------------------------------

void NyqTextCtrl::MoveToPair(long open, long close) {
    const wxChar c = CharBefore(GetInsertionPoint());
    if (c == '(') {
        SetInsertionPoint(open + 1);
    } else if (c == ')') {
        SetInsertionPoint(close + 1);
    } else {
        return;
    }
    HighlightPair(open, close);
}

void NyqTextCtrl::JumpToMatch() {
    if (mHighlightOpen < 0) {
        return;
    }
    const wxChar c = CharBefore(GetInsertionPoint());
    if (c == '(') {
        SetInsertionPoint(mHighlightClose + 1);
    } else if (c == ')') {
        SetInsertionPoint(mHighlightOpen + 1);
    } else {
        return;
    }
    HighlightPair(mHighlightOpen, mHighlightClose);
}

namespace {

// Among all matched pairs, the one that `takes` accepts and that `before` puts first; a key of
// -1 when there is none. One pass over the pairs in their own order, as each move asks.
template <typename Takes, typename Before>
ParenMap::Entry ChoosePair(const ParenMap& pairs, Takes takes, Before before) {
    ParenMap::Entry best{-1, -1};
    for (const ParenMap::Entry& e : pairs) {
        if (takes(e) && (best.key < 0 || before(e, best))) {
            best = e;
        }
    }
    return best;
}

bool Outer(const ParenMap::Entry& a, const ParenMap::Entry& b) { return a.key < b.key; }
bool Inner(const ParenMap::Entry& a, const ParenMap::Entry& b) { return a.key > b.key; }

}  // namespace

void NyqTextCtrl::MoveToChosen(const ParenMap::Entry& pair) {
    if (pair.key >= 0) {
        MoveToPair(pair.key, pair.value);
    }
}

// Each move starts from the open paren of the highlighted pair, whichever paren the caret
// follows.

void NyqTextCtrl::JumpToTop() {
    if (mHighlightOpen < 0) {
        return;
    }
    const long r = mHighlightOpen;
    MoveToChosen(ChoosePair(
        mOpenToClose, [r](const ParenMap::Entry& e) { return e.key < r && r < e.value; }, Outer));
}

void NyqTextCtrl::JumpToHigher() {
    if (mHighlightOpen < 0) {
        return;
    }
    const long r = mHighlightOpen;
    MoveToChosen(ChoosePair(
        mOpenToClose, [r](const ParenMap::Entry& e) { return e.key < r && r < e.value; }, Inner));
}

void NyqTextCtrl::JumpToPrevious() {
    if (mHighlightOpen < 0) {
        return;
    }
    const long r = mHighlightOpen;
    MoveToChosen(
        ChoosePair(mOpenToClose, [r](const ParenMap::Entry& e) { return e.key < r; }, Inner));
}

void NyqTextCtrl::JumpToNext() {
    if (mHighlightOpen < 0) {
        return;
    }
    const long r = mHighlightOpen;
    MoveToChosen(
        ChoosePair(mOpenToClose, [r](const ParenMap::Entry& e) { return e.key > r; }, Outer));
}
