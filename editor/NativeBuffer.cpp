#include "editor/NativeBuffer.h"
#include "host/text/TextDecoding.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// The toolkit's internals this file relies on. Append() writes two members of wxWidgets' own
// wxTextCtrl (GTK port): m_imKeyEvent, cleared while our text goes in so that the insertion is
// not taken for an input method's commit of a key, and m_countUpdatesToIgnore (through
// IgnoreNextTextUpdate and IgnoreTextUpdate), so that the buffer's "changed" signal raises no
// text event of its own and the one text event is sent once the buffer is done, as the
// toolkit's own WriteText does. Both are as in wxWidgets 3.2; with any other version appends
// go the toolkit's own way.
#define KETTOVA_WXGTK_TEXTCTRL_INTERNALS (wxCHECK_VERSION(3, 2, 0) && !wxCHECK_VERSION(3, 3, 0))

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

std::unique_ptr<NyqTextCtrl::Native> NyqTextCtrl::Native::Hook(NyqTextCtrl& owner) {
    GtkWidget* widget = owner.GetConnectWidget();
    if (!widget || !GTK_IS_TEXT_VIEW(widget)) {
        return nullptr;
    }
    return std::make_unique<Native>(owner, GTK_TEXT_VIEW(widget));
}

NyqTextCtrl::Native::Native(NyqTextCtrl& owner, GtkTextView* view) : mOwner(owner), mView(view) {
    g_object_ref(mView);
    mViewSignals[0] = g_signal_connect(mView, "notify::buffer", G_CALLBACK(OnViewBuffer), this);
    // A paste or cut is a step of its own even when it is one character long.
    mViewSignals[1] = g_signal_connect(mView, "paste-clipboard", G_CALLBACK(OnClipboard), this);
    mViewSignals[2] = g_signal_connect(mView, "cut-clipboard", G_CALLBACK(OnClipboard), this);
    mViewSignals[3] = g_signal_connect(mView, "notify::editable", G_CALLBACK(OnViewEditable), this);
    // Appended text is styled before it is drawn or copied.
    mViewSignals[4] = g_signal_connect(mView, "draw", G_CALLBACK(OnViewDraw), this);
    mViewSignals[5] = g_signal_connect(mView, "copy-clipboard", G_CALLBACK(OnViewCopy), this);
    if (!mOwner.IsFrozen()) {
        Attach(gtk_text_view_get_buffer(mView));
    }
}

NyqTextCtrl::Native::~Native() {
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

bool NyqTextCtrl::Native::Attached() const {
    return mBuffer != nullptr;
}

EditHistory::Selection NyqTextCtrl::Native::GetSelection() const {
    GtkTextIter caret, anchor;
    gtk_text_buffer_get_iter_at_mark(mBuffer, &caret, gtk_text_buffer_get_insert(mBuffer));
    gtk_text_buffer_get_iter_at_mark(mBuffer, &anchor,
                                     gtk_text_buffer_get_selection_bound(mBuffer));
    return {gtk_text_iter_get_offset(&caret), gtk_text_iter_get_offset(&anchor)};
}

void NyqTextCtrl::Native::Select(EditHistory::Selection sel) {
    GtkTextIter caret, anchor;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &caret, gint(sel.caret));
    gtk_text_buffer_get_iter_at_offset(mBuffer, &anchor, gint(sel.anchor));
    gtk_text_buffer_select_range(mBuffer, &caret, &anchor);
    gtk_text_view_scroll_mark_onscreen(mView, gtk_text_buffer_get_insert(mBuffer));
}

void NyqTextCtrl::Native::ShowCaret() {
    gtk_text_view_scroll_mark_onscreen(mView, gtk_text_buffer_get_insert(mBuffer));
}

void NyqTextCtrl::Native::Insert(long pos, const std::wstring& text) {
    EncodeUtf8(text, mScratchUtf8);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &at, gint(pos));
    gtk_text_buffer_insert(mBuffer, &at, mScratchUtf8.data(), gint(mScratchUtf8.size()));
}

void NyqTextCtrl::Native::Delete(long pos, long count) {
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &from, gint(pos));
    gtk_text_buffer_get_iter_at_offset(mBuffer, &to, gint(pos + count));
    gtk_text_buffer_delete(mBuffer, &from, &to);
}

void NyqTextCtrl::Native::BeginUserAction() {
    gtk_text_buffer_begin_user_action(mBuffer);
}

void NyqTextCtrl::Native::EndUserAction() {
    gtk_text_buffer_end_user_action(mBuffer);
}

bool NyqTextCtrl::Native::Editable() const {
    return gtk_text_view_get_editable(mView);
}

// The character at `pos` (< the text's length), read from the buffer itself.
std::string NyqTextCtrl::Native::TextUtf8() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(mBuffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(mBuffer, &start, &end, TRUE);
    std::string bytes(text ? text : "");
    g_free(text);
    return bytes;
}

wchar_t NyqTextCtrl::Native::CharAt(long pos) const {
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
bool NyqTextCtrl::Native::Append(const wxString& text) {
#if !KETTOVA_WXGTK_TEXTCTRL_INTERNALS
    return false;
#endif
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
#if KETTOVA_WXGTK_TEXTCTRL_INTERNALS
    mOwner.IgnoreNextTextUpdate();
    GdkEventKey* const imKey = mOwner.m_imKeyEvent;
    mOwner.m_imKeyEvent = nullptr;
#endif
    mAppending = true;
    if (tagsKnown) {
        const auto match = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
        const gpointer toolkit = static_cast<wxTextCtrl*>(&mOwner);
        g_signal_handlers_block_matched(mBuffer, match, InsertTextSignal(), 0, nullptr, nullptr,
                                        toolkit);
        gtk_text_buffer_insert(mBuffer, &end, mScratchUtf8.data(), gint(mScratchUtf8.size()));
        g_signal_handlers_unblock_matched(mBuffer, match, InsertTextSignal(), 0, nullptr, nullptr,
                                          toolkit);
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
#if KETTOVA_WXGTK_TEXTCTRL_INTERNALS
    mOwner.m_imKeyEvent = imKey;
    // Resets the count in case no change was reported.
    mOwner.IgnoreTextUpdate();
#endif
    wxTextEntryBase::SendTextUpdatedEvent(&mOwner);
    return true;
}

bool NyqTextCtrl::Native::StylePending() const {
    return mPendingFrom >= 0;
}

// Applies the default style to the text appended since the last time.
void NyqTextCtrl::Native::FlushStyle() {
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

guint NyqTextCtrl::Native::InsertTextSignal() {
    static const guint id = g_signal_lookup("insert-text", GTK_TYPE_TEXT_BUFFER);
    return id;
}

void NyqTextCtrl::Native::ForgetStyleTags() {
    for (GtkTextTag* tag : mStyleTags) {
        g_object_unref(tag);
    }
    mStyleTags.clear();
    mStyleTagsKnown = false;
}

// Before the next redraw or layout, which run at lower priorities.
gboolean NyqTextCtrl::Native::OnFlushIdle(gpointer self) {
    auto* native = static_cast<Native*>(self);
    native->mFlushIdle = 0;
    native->FlushStyle();
    return G_SOURCE_REMOVE;
}

gboolean NyqTextCtrl::Native::OnViewDraw(GtkWidget*, cairo_t*, gpointer self) {
    static_cast<Native*>(self)->FlushStyle();
    return FALSE;
}

void NyqTextCtrl::Native::OnViewCopy(GtkTextView*, gpointer self) {
    static_cast<Native*>(self)->FlushStyle();
}

// ---- following the end ----
//
// Appends scroll nothing themselves. If the view shows the end when an append comes, the
// end is scrolled into view once the new lines are laid out. Meanwhile the view stays
// where it is: putting it back at the bottom each time the layout grows the scroll bar's
// range made every step of the layout scroll and draw the view again, which cost more
// than the layout itself. A view scrolled away from the end stays where the user put it.
void NyqTextCtrl::Native::FollowEndIfShown() {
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
    mFollowIdle = g_idle_add_full(GTK_TEXT_VIEW_PRIORITY_VALIDATE + 1, OnLaidOut, this, nullptr);
}

void NyqTextCtrl::Native::StopFollowingEnd() {
    if (mFollowIdle) {
        g_source_remove(mFollowIdle);
        mFollowIdle = 0;
    }
}

double NyqTextCtrl::Native::Bottom(GtkAdjustment* adjustment) {
    return gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
}

gboolean NyqTextCtrl::Native::OnLaidOut(gpointer self) {
    auto* native = static_cast<Native*>(self);
    native->mFollowIdle = 0;
    native->StopFollowingEnd();
    GtkTextBuffer* buffer = native->mBuffer;
    if (buffer && !native->mOwner.IsFrozen()) {
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
        GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(native->mView));
        if (adjustment) {
            native->mGlideFrom = gtk_adjustment_get_value(adjustment);
        }
        gtk_text_view_scroll_mark_onscreen(native->mView, mark);
        gtk_text_buffer_delete_mark(buffer, mark);
    }
    return G_SOURCE_REMOVE;
}

void NyqTextCtrl::Native::Attach(GtkTextBuffer* buffer) {
    mOwner.mHighlightShown = false;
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
    mSignals[3] = g_signal_connect(mBuffer, "end-user-action", G_CALLBACK(OnEndUserAction), this);
    mOwner.mTextStale = true;
    TakeText();
    // Positions recorded against another buffer mean nothing in this one.
    mOwner.mHistory.Clear();
    mOwner.mUserActions = 0;
}

// Copies the whole text into mText if it is out of date and the control keeps a copy.
void NyqTextCtrl::Native::TakeText() {
    if (!mOwner.mTextStale || !Editable()) {
        return;
    }
    const wxString text = mOwner.GetValue();
    mOwner.mText.Assign(std::wstring_view(text.wc_str(), text.length()));
    mOwner.mIndex.Invalidate();
    mOwner.mTextStale = false;
    for (TrackedRanges* ranges : mOwner.mTrackedRanges) {
        ranges->DropAll();
    }
}

// A tag of its own, at the top priority, toggled on the two characters: where the toolkit's
// SetStyle first strips every tag from the range, each time walking the buffer to the next
// toggle of any tag after it (~2.5 M instructions per character in a 4 MB script).
bool NyqTextCtrl::Native::PaintHighlight(long pos, const wxColour& colour, bool on) {
    if (!mBuffer) {
        return false;
    }
    FlushStyle();
    GtkTextTagTable* const table = gtk_text_buffer_get_tag_table(mBuffer);
    if (!mHighlightTag) {
        static const char* const kName = "kettova-paren-highlight";
        mHighlightTag = gtk_text_tag_table_lookup(table, kName);
        if (!mHighlightTag) {
            mHighlightTag = gtk_text_buffer_create_tag(mBuffer, kName, nullptr);
        }
        mHighlightColour = wxColour();
    }
    // Above the toolkit's tags made since, so that the red shows over their colours.
    gtk_text_tag_set_priority(mHighlightTag, gtk_text_tag_table_get_size(table) - 1);
    if (on && colour != mHighlightColour) {
        const GdkRGBA rgba{colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                           1.0};
        g_object_set(mHighlightTag, "foreground-rgba", &rgba, nullptr);
        mHighlightColour = colour;
    }
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &from, gint(pos));
    gtk_text_buffer_get_iter_at_offset(mBuffer, &to, gint(pos + 1));
    if (on) {
        gtk_text_buffer_apply_tag(mBuffer, mHighlightTag, &from, &to);
    } else {
        gtk_text_buffer_remove_tag(mBuffer, mHighlightTag, &from, &to);
    }
    return true;
}

void NyqTextCtrl::Native::Detach() {
    mHighlightTag = nullptr;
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

void NyqTextCtrl::Native::OnViewBuffer(GObject*, GParamSpec*, gpointer self) {
    auto* native = static_cast<Native*>(self);
    if (!native->mOwner.IsFrozen()) {
        native->Attach(gtk_text_view_get_buffer(native->mView));
    }
}

void NyqTextCtrl::Native::OnViewEditable(GObject*, GParamSpec*, gpointer self) {
    auto* native = static_cast<Native*>(self);
    if (native->mBuffer && native->mOwner.mTextStale && native->Editable()) {
        native->TakeText();
        // Edits made while read-only were not recorded: the steps before them no longer
        // fit the text.
        native->mOwner.mHistory.Clear();
    }
}

void NyqTextCtrl::Native::OnInsertText(GtkTextBuffer* buffer, GtkTextIter* where, gchar* text,
                                       gint len, gpointer self) {
    auto* native = static_cast<Native*>(self);
    NyqTextCtrl& owner = native->mOwner;
    owner.mHighlightShown = false;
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
    owner.mIndex.NoteEdit(size_t(pos), 0, native->mScratch.size());
    owner.mText.Insert(size_t(pos), native->mScratch);
    for (TrackedRanges* ranges : owner.mTrackedRanges) {
        ranges->NoteEdit(pos, 0, long(native->mScratch.size()));
    }
}

void NyqTextCtrl::Native::OnDeleteRange(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end,
                                        gpointer self) {
    auto* native = static_cast<Native*>(self);
    NyqTextCtrl& owner = native->mOwner;
    owner.mHighlightShown = false;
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
        gchar* removed = gtk_text_iter_get_slice(from < to ? start : end, from < to ? end : start);
        native->mScratch.clear();
        DecodeUtf8(removed, std::char_traits<char>::length(removed), native->mScratch);
        g_free(removed);
        owner.RecordEdit({long(lo), native->mScratch, false});
    }
    owner.mIndex.NoteEdit(lo, hi - lo, 0);
    owner.mText.Erase(lo, hi - lo);
    for (TrackedRanges* ranges : owner.mTrackedRanges) {
        ranges->NoteEdit(long(lo), long(hi - lo), 0);
    }
}

void NyqTextCtrl::Native::OnBeginUserAction(GtkTextBuffer*, gpointer self) {
    NyqTextCtrl& owner = static_cast<Native*>(self)->mOwner;
    if (owner.mUserActions++ == 0) {
        // What the program changed before this key or paste is a step of its own.
        owner.FinishStep();
    }
}

void NyqTextCtrl::Native::OnEndUserAction(GtkTextBuffer*, gpointer self) {
    NyqTextCtrl& owner = static_cast<Native*>(self)->mOwner;
    if (owner.mUserActions > 0 && --owner.mUserActions == 0) {
        owner.FinishStep();
    }
}

void NyqTextCtrl::Native::OnClipboard(GtkTextView*, gpointer self) {
    auto* native = static_cast<Native*>(self);
    native->FlushStyle();
    native->mOwner.mClipboardStep = true;
}

// ---- NyqTextCtrl's appends and styles, which go through the native buffer -----------------

void NyqTextCtrl::AppendText(const wxString& text) {
    if (!mNative || !mNative->Append(text)) {
        wxTextCtrl::AppendText(text);
    }
}

bool NyqTextCtrl::AppendedStylePending() const {
    return mNative && mNative->StylePending();
}

long NyqTextCtrl::Native::LineCount() const {
    return gtk_text_buffer_get_line_count(mBuffer);
}

long NyqTextCtrl::Native::LineStart(long line) const {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line(mBuffer, &at, gint(line));
    return gtk_text_iter_get_offset(&at);
}

// One iterator walks the lines: finding each line afresh would cost a search of the buffer's
// tree per line.
long NyqTextCtrl::Native::CountLineBreaks(long from, long to, wchar_t brk) const {
    long count = 0;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_line(mBuffer, &at, gint(from));
    for (long line = from; line < to; ++line) {
        // False also when the move reached the end, which may be an empty last line.
        const bool more = gtk_text_iter_forward_line(&at);
        if (!more && gtk_text_iter_get_line(&at) != gint(line + 1)) {
            break;
        }
        GtkTextIter last = at;
        gtk_text_iter_backward_char(&last);
        count += wchar_t(gtk_text_iter_get_char(&last)) == brk ? 1 : 0;
        if (!more) {
            break;
        }
    }
    return count;
}

// The first `count` text lines become the one line `text`: the first line's characters are
// rewritten in the default style (with the tags an append learnt, when it did: the
// toolkit's handler would set up its tags again), then the lines after it deleted. GTK's
// view still lays out the whole text again after such a change at the top (about as long
// as laying it out afresh), so callers do this rarely. The caret and the selection keep to
// their text (moved to just after the new line when theirs went), and nothing is
// scrolled: a view that follows the end goes on following it, one scrolled elsewhere
// stays put.
void NyqTextCtrl::Native::ReplaceLeadingLines(long count, const wxString& text) {
    FlushStyle();
    const EditHistory::Selection selection = GetSelection();
    const long end = LineStart(count);
    // As Append: the program's change does not mark the control modified (a mark rescans the
    // whole text), and its up to four steps make one text event, sent at the end.
#if KETTOVA_WXGTK_TEXTCTRL_INTERNALS
    mOwner.IgnoreNextTextUpdate(4);
#endif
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
        g_signal_handlers_block_matched(mBuffer, match, InsertTextSignal(), 0, nullptr, nullptr,
                                        toolkit);
        gtk_text_buffer_insert(mBuffer, &from, mScratchUtf8.data(), gint(mScratchUtf8.size()));
        g_signal_handlers_unblock_matched(mBuffer, match, InsertTextSignal(), 0, nullptr, nullptr,
                                          toolkit);
        GtkTextIter first;
        gtk_text_buffer_get_start_iter(mBuffer, &first);
        gtk_text_buffer_get_iter_at_offset(mBuffer, &to, gint(text.length()));
        for (GtkTextTag* tag : mStyleTags) {
            gtk_text_buffer_apply_tag(mBuffer, tag, &first, &to);
        }
    } else {
        gtk_text_buffer_insert(mBuffer, &from, mScratchUtf8.data(), gint(mScratchUtf8.size()));
    }
    // Then the lines after it. The new line ends with a line feed whatever broke the old first
    // line (a carriage return, in a view that breaks long lines with them).
    gtk_text_buffer_get_iter_at_offset(mBuffer, &from, gint(text.length()));
    const bool lineFeed = gtk_text_iter_get_char(&from) == '\n';
    if (count > 1 || !lineFeed) {
        gtk_text_buffer_get_iter_at_line(mBuffer, &to, gint(count));
        if (lineFeed) {
            gtk_text_iter_forward_char(&from);
        }
        gtk_text_buffer_delete(mBuffer, &from, &to);
        if (!lineFeed) {
            gtk_text_buffer_insert(mBuffer, &from, "\n", 1);
        }
    }
    const long kept = long(text.length()) + 1;
    const auto moved = [&](long pos) { return pos < end ? kept : pos - end + kept; };
    GtkTextIter caret, anchor;
    gtk_text_buffer_get_iter_at_offset(mBuffer, &caret, gint(moved(selection.caret)));
    gtk_text_buffer_get_iter_at_offset(mBuffer, &anchor, gint(moved(selection.anchor)));
    gtk_text_buffer_select_range(mBuffer, &caret, &anchor);
#if KETTOVA_WXGTK_TEXTCTRL_INTERNALS
    // The steps that did not happen leave their count behind.
    while (mOwner.IgnoreTextUpdate()) {
    }
#endif
    wxTextEntryBase::SendTextUpdatedEvent(&mOwner);
}

namespace {

// The line breaks in `text` as GTK's buffer takes them ("\r\n", "\r", "\n", U+2029), from the
// one that ends line `from` to the one that ends line `to` (< 0: to the end); `brk`: only those
// ending with it, 0: all.
long CountBreaksIn(const wxString& text, long from, long to, wxChar brk) {
    long line = 0;
    long count = 0;
    for (size_t i = 0; i < text.length() && (to < 0 || line < to); ++i) {
        const wxChar c = text[i];
        if (c != '\n' && c != '\r' && c != wxChar(0x2029)) {
            continue;
        }
        if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') {
            continue;
        }
        count += line >= from && (brk == 0 || c == brk) ? 1 : 0;
        ++line;
    }
    return count;
}

}  // namespace

long NyqTextCtrl::GetTextLineCount() const {
    if (mNative && mNative->Attached()) {
        return mNative->LineCount();
    }
    // The toolkit's own count is of display lines; count the line breaks instead.
    return CountBreaksIn(GetValue(), 0, -1, 0) + 1;
}

long NyqTextCtrl::CountLineBreaks(long from, long to, wxChar brk) const {
    if (mNative && mNative->Attached()) {
        return mNative->CountLineBreaks(from, to, wchar_t(brk));
    }
    return CountBreaksIn(GetValue(), from, to, brk);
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
    if (!mStylingPair) {
        // Someone else's style may cover the pair's colours.
        mHighlightShown = false;
    }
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
