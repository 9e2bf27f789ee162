// Realistic Nyquist code of any size for the editor benchmark: plug-in headers, comments,
// nested forms, strings and numbers, as effect scripts are written.
#pragma once

#include <cstddef>
#include <wx/string.h>

wxString MakeNyquistCode(size_t chars, unsigned seed = 1);
