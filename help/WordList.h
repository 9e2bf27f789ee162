// The word list the interpreter's package ships for its IDE: pairs of lines, a call template
// without its opening paren ("osc pitch [duration table phase])") or a variable's name, then
// the manual link of the word. Needs no display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "help/ManualLink.h"

struct WordListEntry {
    std::string name;       // lower case
    std::string signature;  // "(osc pitch [duration table phase])"; empty for a variable
    ManualLink link;        // empty if the line after it is no plain link of the manual
};

// Lines may end in "\r\n"; blank lines are skipped; a template without its link line still
// counts. The same word twice is kept once (the first).
std::vector<WordListEntry> ReadWordList(std::string_view text);
