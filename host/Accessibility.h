// What assistive technologies (screen readers, anything reading the accessibility tree) learn
// about a window: its accessible name and description, and status texts announced as they change.
// Toolkit glue for GTK (ATK); elsewhere these calls do nothing.
//
// The host library and the module each build their own copy in (nothing here is exported), so
// the module needs nothing from a host beyond its published interface.
#pragma once

#include <wx/string.h>

class wxWindow;

// Names `window` for assistive technologies. On a control made of several native parts (a
// multi-line text control is a scroll pane around a text view) the part that takes the focus
// gets the name, since that is the object a screen reader presents.
void SetAccessibleName(wxWindow* window, const wxString& name);
void SetAccessibleDescription(wxWindow* window, const wxString& description);
void SetAccessibleNameAndDescription(wxWindow* window, const wxString& name,
                                     const wxString& description);

// The project's waveform view: named "Waveform", described by its one-line clip description
// ("no audio" when the clip description is empty). Call whenever the view's clip changes.
void DescribeWaveformView(wxWindow* view, const wxString& clipDescription);

// A status bar as the accessibility tree shows it: role status bar, named `shown` (everything
// the bar shows now). `changed`, when not empty, is announced to a listening screen reader as a
// polite live message.
void ShowAccessibleStatus(wxWindow* statusBar, const wxString& shown, const wxString& changed);
