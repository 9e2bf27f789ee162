// Lisp string literals for generated Nyquist code: a path or a name written into a form the
// interpreter reads.
#pragma once

#include <string>

// `text` as a Lisp string literal: quotes and backslashes escaped, every other byte as it is.
std::string LispString(const std::string& text);
