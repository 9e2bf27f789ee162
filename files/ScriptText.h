// Script files as bytes on disk: reading one into text the editor can hold, and writing text
// back without ever leaving a half-written file behind. No window needed.
#pragma once

#include <wx/string.h>

// Turns "\r\n" and then every remaining "\r" into "\n".
wxString NormaliseLineEnds(const wxString& text);

// Reads the whole file at `path`, decoding it from its byte-order mark, else as UTF-8, else
// byte by byte as Latin-1 (so no byte is ever dropped), with the line ends normalised. Refuses
// what the editor cannot show faithfully: a file that is not a regular file, cannot be read,
// cannot be decoded or holds a NUL character. On failure `text` is untouched and `reason`
// (if given) says why, in words for the user.
bool ReadScriptFile(const wxString& path, wxString* text, wxString* reason = nullptr);

// Writes `text` as UTF-8 to `path` by way of a temporary file in the same folder that is
// flushed to the disk and then renamed over the target, so the old file stays whole until the
// new one is complete. A symbolic link is kept (its target is replaced), and so are the
// permissions of an existing file; a file the user may not write is not replaced. On failure
// nothing on disk has changed and `reason` (if given) says why.
bool WriteScriptFile(const wxString& path, const wxString& text, wxString* reason = nullptr);
