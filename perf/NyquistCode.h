// Realistic Nyquist code of any size for the editor benchmark: plug-in headers, comments,
// nested forms, strings and numbers, as effect scripts are written.
#pragma once

#include <wx/string.h>
#include <cstddef>

wxString MakeNyquistCode(size_t chars, unsigned seed = 1);
