// The installed manual's index page (indx.html): each term with the places it links to, and
// the heading it stands under (the page has an anchor per letter, none per term). Needs no
// display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "help/ManualLink.h"

struct IndexTerm {
    std::string term;   // as the index writes it ("Osc", "Debug print, sal")
    std::string group;  // the anchor of the heading above it ("index-O")
    std::vector<ManualLink> links;
};

// One term per line: "<a href=...>term</a>", or "term <a href=...>1</a> <a href=...>2</a>".
// Links that are no plain page of the folder are left out, and a term left with none with them.
std::vector<IndexTerm> ReadManualIndex(std::string_view html);
