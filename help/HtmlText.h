// The text of a stretch of HTML as a reader sees it, for the readers of the installed manual:
// tags dropped, character references decoded to UTF-8. Needs no display.
#pragma once

#include <string>
#include <string_view>

// Drops every tag (a '<' without its '>' drops the rest) and decodes the references.
std::string HtmlToText(std::string_view html);
// Decodes "&amp;", "&lt;", "&#62;", "&#x3e;"... A reference it does not know stays as it is.
std::string DecodeReferences(std::string_view text);
// The value of attribute `name` in the tag starting at `tag` ("<a href = \"x\">"); empty if
// the tag has none.
std::string AttributeOf(std::string_view tag, std::string_view name);
