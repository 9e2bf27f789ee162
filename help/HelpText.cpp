#include "help/HelpText.h"

#include <wx/intl.h>

#include "bench/Settings.h"
#include "help/Signature.h"

wxString FromManualText(const std::string& text) {
    const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
    return utf8.empty() && !text.empty() ? wxString(text.data(), wxConvISO8859_1, text.size())
                                         : utf8;
}

wxString EscapeMarkup(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

wxString HintMarkup(const Signature& signature, int param) {
    const std::string& text = signature.Text();
    if (param < 0 || size_t(param) >= signature.Params().size()) {
        return EscapeMarkup(FromManualText(text));
    }
    const Signature::Param& p = signature.Params()[size_t(param)];
    return EscapeMarkup(FromManualText(text.substr(0, p.begin))) + "<b>" +
           EscapeMarkup(FromManualText(text.substr(p.begin, p.end - p.begin))) + "</b>" +
           EscapeMarkup(FromManualText(text.substr(p.end)));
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
