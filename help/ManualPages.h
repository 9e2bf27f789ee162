// The Lisp signature lines of one page of the installed manual: each "(name params...)" marked
// "[LISP]", with the anchors of its entry (most entries hold theirs in the SAL line just
// above, a few in the Lisp line itself). Needs no display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ManualSignature {
    std::string name;  // as the manual writes it, lower case
    std::string text;  // the signature, whitespace folded: "(osc pitch [duration table phase])"
    // The anchors inside the entry's code lines, in order.
    std::vector<std::string> anchors;
};

// Every [LISP] line of `html` whose text holds a balanced "(name ...)". The page's prose also
// says "[LISP]" now and then; such places hold no signature and are left out.
std::vector<ManualSignature> ReadLispSignatures(std::string_view html);
