// Commenting lines out and back in, as Edit > Comment Lines does it: on plain text, so that
// tests reach it without a window.
#pragma once

#include <string>
#include <string_view>

// The new text of `lines` (whole lines, separated by '\n') after the toggle: when every
// non-blank line is already a comment (';' first after its indentation), one ";;" or ";" and a
// blank after it come off each; otherwise ";; " goes in at the indentation of each non-blank
// line. Blank lines stay as they are. `caret` (may be null), an offset into `lines`, is moved
// along with the character it was before.
std::wstring ToggleLineComments(std::wstring_view lines, long* caret = nullptr);
