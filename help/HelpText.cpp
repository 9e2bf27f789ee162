/*
 * Turns text from the installed reference into wxStrings for display. Manual bytes are decoded as
 * UTF-8, falling back to Latin-1. A signature is split into three pieces around one parameter so
 * the hint can mark it. The two translated messages name the settings whose values were used when
 * the manual or word list is missing.
 */
#include "help/HelpText.h"

#include <wx/intl.h>

#include "bench/Settings.h"
#include "help/Signature.h"

wxString FromManualText(const std::string& text) {
    const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
    // wxString::FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty
    // result from non-empty input means the text is reread as Latin-1, which accepts every byte.
    return utf8.empty() && !text.empty() ? wxString(text.data(), wxConvISO8859_1, text.size())
                                         : utf8;
}

void HintParts(const Signature& signature, int param, wxString* before, wxString* marked,
               wxString* after) {
    const std::string& text = signature.Text();
    // A parameter index past the last parameter is treated like a negative one: the whole
    // signature goes unmarked in `before`.
    if (param < 0 || size_t(param) >= signature.Params().size()) {
        *before = FromManualText(text);
        marked->clear();
        after->clear();
        return;
    }
    const Signature::Param& p = signature.Params()[size_t(param)];
    *before = FromManualText(text.substr(0, p.begin));
    *marked = FromManualText(text.substr(p.begin, p.end - p.begin));
    *after = FromManualText(text.substr(p.end));
}

wxString MissingReferenceMessage() {
    return wxString::Format(
        _("Nyquist's manual and word list were not found (settings %s: \"%s\", %s: \"%s\"): "
          "hints and completion know only this script's own functions."),
        settings::ManualFolder.key, Read(settings::ManualFolder), settings::WordListFile.key,
        Read(settings::WordListFile));
}

wxString MissingManualMessage() {
    return wxString::Format(_("Nyquist's manual was not found in \"%s\" (setting %s)."),
                            Read(settings::ManualFolder), settings::ManualFolder.key);
}
