// The texts the workbench's help shows: the hint cut where its marked argument is, the messages
// about a missing reference. Text from the installed files is UTF-8.
#pragma once

#include <string>

#include <wx/string.h>

class Signature;

// UTF-8 from the installed files (Latin-1 if it is not UTF-8).
wxString FromManualText(const std::string& text);
// The signature cut around parameter `param` (all of it in `before` if param < 0).
void HintParts(const Signature& signature, int param, wxString* before, wxString* marked,
               wxString* after);
// Said once when neither the manual nor the word list could be read.
wxString MissingReferenceMessage();
// Said on F1 when the manual could not be read.
wxString MissingManualMessage();
