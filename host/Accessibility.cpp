#include "host/Accessibility.h"

#include <wx/intl.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>

namespace {

// The accessible object a screen reader presents for `window`: that of the native widget
// which takes the focus and receives the events (for most windows the window's own widget).
AtkObject* AccessibleOf(wxWindow* window) {
    if (!window) {
        return nullptr;
    }
    GtkWidget* widget = window->GetConnectWidget();
    if (!widget) {
        widget = window->GetHandle();
    }
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    if (AtkObject* accessible = AccessibleOf(window)) {
        atk_object_set_name(accessible, name.utf8_str());
    }
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
    if (AtkObject* accessible = AccessibleOf(window)) {
        atk_object_set_description(accessible, description.utf8_str());
    }
}

void ShowAccessibleStatus(wxWindow* statusBar, const wxString& shown, const wxString& changed) {
    AtkObject* accessible = AccessibleOf(statusBar);
    if (!accessible) {
        return;
    }
    if (atk_object_get_role(accessible) != ATK_ROLE_STATUSBAR) {
        atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    }
    // Setting the name notifies listeners of the change, so a reader that watches the bar
    // learns the new text; the name is kept whole even where the bar draws it cut short.
    atk_object_set_name(accessible, shown.utf8_str());
    // A toolkit widget's object attributes (where a web page declares a live region) are
    // fixed by its accessible class; the announcement signal is ATK's way to have a new text
    // spoken without moving the focus. Older ATK lacks it: the name change is all it gets.
    static const guint announcement = g_signal_lookup("announcement", ATK_TYPE_OBJECT);
    if (announcement != 0 && !changed.empty()) {
        g_signal_emit(accessible, announcement, 0, static_cast<const char*>(changed.utf8_str()));
    }
}

#else

void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleDescription(wxWindow*, const wxString&) {}
void ShowAccessibleStatus(wxWindow*, const wxString&, const wxString&) {}

#endif

void SetAccessibleNameAndDescription(wxWindow* window, const wxString& name,
                                     const wxString& description) {
    SetAccessibleName(window, name);
    SetAccessibleDescription(window, description);
}

void DescribeWaveformView(wxWindow* view, const wxString& clipDescription) {
    SetAccessibleNameAndDescription(view, _("Waveform"),
                                    clipDescription.empty() ? _("no audio") : clipDescription);
}
