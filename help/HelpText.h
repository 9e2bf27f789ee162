// The texts the workbench's help shows: the hint as markup with the marked argument in bold,
// the messages about a missing reference. Text from the installed files is UTF-8.
#pragma once

#include <string>

#include <wx/string.h>

class Signature;

// UTF-8 from the installed files (Latin-1 if it is not UTF-8).
wxString FromManualText(const std::string& text);
// `text` with the characters Pango markup gives a meaning escaped.
wxString EscapeMarkup(const wxString& text);
// The signature as markup, parameter `param` (if >= 0) in bold.
wxString HintMarkup(const Signature& signature, int param);
// Said once when neither the manual nor the word list could be read.
wxString MissingReferenceMessage();
// Said on F1 when the manual could not be read.
wxString MissingManualMessage();
