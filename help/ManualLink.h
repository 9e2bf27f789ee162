// A place in the installed manual: a page of its folder and an anchor on it. Both come from
// files on disk, so both are checked before any of them is made into a URL.
#pragma once

#include <string>
#include <string_view>

struct ManualLink {
    std::string page;    // a file name in the manual's folder ("part8.html")
    std::string anchor;  // empty: the top of the page
    bool operator==(const ManualLink& o) const { return page == o.page && anchor == o.anchor; }
    bool Empty() const { return page.empty(); }
};

// Reads "page.html#anchor" (or a bare anchor "#x" on `currentPage`); an empty link if the
// page is no plain file name of the folder (no path, no "..") or the anchor holds characters
// an anchor of the manual never has.
ManualLink ParseManualLink(std::string_view href, std::string_view currentPage = {});
bool IsPlainPageName(std::string_view page);
bool IsPlainAnchor(std::string_view anchor);
