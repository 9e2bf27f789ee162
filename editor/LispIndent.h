// LispIndent: where each line of Nyquist (Lisp) code begins, as Emacs's lisp-mode indents
// Common Lisp with common-lisp-indent-function (Emacs 28, cl-indent.el, default settings).
// Needs no display: tests reach it directly, the editor applies what it says.
//
// The rules, in short: the lines of a call align under its first argument when that argument
// is on the call's first line, else under the name; the forms that cl-indent knows (defun,
// let, when, dolist, case, cond, if, flet, do, prog, unwind-protect...) indent their
// distinguished arguments by 4 and their body by 2 from their paren; quoted lists and
// vectors align under their first element. Lines that start inside a string (or a |...|
// symbol), inside a #|...|# comment, and ";;;" lines are left as they are; other comment-only
// lines indent as code (where Emacs sends ";" lines to the comment column). Blanks only.
//
// Everything is read from the paren index and the scan's lexical states: the enclosing forms
// come from the index, and one forward pass from the start of the outermost form that matters
// reads each line's context once (so a region costs one pass over it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"

// One line's new indentation: the blanks [lineStart, lineStart + blanks) (spaces and tabs)
// give way to `column` spaces.
struct IndentChange {
    size_t lineStart;
    size_t blanks;
    long column;
};

// Indentation as Emacs's indent-region gives it to the lines that start in [from, to] (the
// line holding `from` included): the lines whose leading blanks change, in order. Empty lines
// stay empty. `index` is up to date with `text` (Refresh).
std::vector<IndentChange> ReindentLines(const GapText& text, const ParenIndex& index, size_t from,
                                        size_t to);

// The column a line starting at `pos` would be indented to (a line break put at `pos`, the
// blanks around it gone), as Emacs's lisp-indent-line gives it; -1 where the new line would
// start inside a string, a |...| symbol or a block comment (it is left alone).
long IndentForNewLine(const GapText& text, const ParenIndex& index, size_t pos);

// The same for the line that starts at `lineStart`, as it stands (Tab on one line).
long IndentForLine(const GapText& text, const ParenIndex& index, size_t lineStart);

// The whole of `text` reindented (Reindent All without a control): for tests.
std::wstring IndentText(std::wstring_view text);
