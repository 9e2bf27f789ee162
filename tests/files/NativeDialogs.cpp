/*
 * Finds and works the GTK dialogs behind the toolkit's native boxes. FindShown scans the GTK
 * toplevel windows for a visible one of a given type. NativeMessageBoxAnswerer adds a 20 ms GLib
 * timeout when it is built and removes it when it is destroyed. In between, Poll runs from the
 * main loop, including the modal loop of a box, and records and answers each box that is mapped.
 * TakeNativeAboutBox copies the fields of a shown about box and closes it.
 */
#include "tests/files/NativeDialogs.h"

#include <gtk/gtk.h>

namespace {

// Returns the last visible match in the toplevel list, or null. Only the list is freed, not the
// windows in it.
template <class Widget>
Widget* FindShown(GType type) {
    Widget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = static_cast<Widget*>(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

// Copies a null-terminated string array. A null list gives an empty vector.
std::vector<wxString> Strings(const gchar* const* list) {
    std::vector<wxString> result;
    for (; list && *list; ++list) {
        result.push_back(wxString::FromUTF8(*list));
    }
    return result;
}

}  // namespace

// The timeout keeps `this`, so the answerer must stay where it is while the source lives.
NativeMessageBoxAnswerer::NativeMessageBoxAnswerer(Reply reply) : mReply(reply) {
    mSource =
        g_timeout_add(20, reinterpret_cast<GSourceFunc>(&NativeMessageBoxAnswerer::Poll), this);
}

// Removing the source keeps Poll from running with a destroyed answerer; zero means no source was
// added.
NativeMessageBoxAnswerer::~NativeMessageBoxAnswerer() {
    if (mSource) {
        g_source_remove(mSource);
    }
}

int NativeMessageBoxAnswerer::Poll(void* self) {
    auto* answerer = static_cast<NativeMessageBoxAnswerer*>(self);
    GtkMessageDialog* box = FindShown<GtkMessageDialog>(GTK_TYPE_MESSAGE_DIALOG);
    // A box that is visible but not yet mapped is left for a later tick, so it is answered only
    // once it is on the screen.
    if (!box || !gtk_widget_get_mapped(GTK_WIDGET(box))) {
        return G_SOURCE_CONTINUE;
    }
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    answerer->mMessages.push_back(wxString::FromUTF8(text ? text : ""));
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(box), answerer->mReply == Reply::Yes  ? GTK_RESPONSE_YES
                                         : answerer->mReply == Reply::No ? GTK_RESPONSE_NO
                                                                         : GTK_RESPONSE_OK);
    // The source stays in place, so each later box is answered too until the destructor removes
    // it.
    return G_SOURCE_CONTINUE;
}

NativeAboutBox TakeNativeAboutBox() {
    NativeAboutBox result;
    GtkAboutDialog* about = FindShown<GtkAboutDialog>(GTK_TYPE_ABOUT_DIALOG);
    if (!about) {
        return result;
    }
    result.found = true;
    result.name = wxString::FromUTF8(gtk_about_dialog_get_program_name(about));
    result.version = wxString::FromUTF8(gtk_about_dialog_get_version(about));
    result.copyright = wxString::FromUTF8(gtk_about_dialog_get_copyright(about));
    result.comments = wxString::FromUTF8(gtk_about_dialog_get_comments(about));
    result.authors = Strings(gtk_about_dialog_get_authors(about));
    result.artists = Strings(gtk_about_dialog_get_artists(about));
    // Closed as its own button does, so that the toolkit forgets it too.
    gtk_dialog_response(GTK_DIALOG(about), GTK_RESPONSE_CANCEL);
    return result;
}
