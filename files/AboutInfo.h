// What the about box says, built apart from showing it so that it can be checked.
#pragma once

#include <wx/aboutdlg.h>
#include <wx/string.h>

// The compiler's build date ("Mar  9 2017", day padded with a blank) as "Mar 9 2017".
wxString BuildDateText(const char* compilerDate);

// The about box's name, build date, description and credits.
wxAboutDialogInfo KettovaAboutInfo();
