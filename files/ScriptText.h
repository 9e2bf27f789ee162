// Script files as bytes on disk: reading one into text the editor can hold, and writing text
// back without ever leaving a half-written file behind. No window needed.
#pragma once

#include <string>

#include <wx/string.h>

#include "host/text/TextDecoding.h"

// Reads everything from `fd` to its end into `bytes`, through interrupted calls; `sizeHint`
// (the file's size, if known) spares reallocations. False on an error, with errno telling why.
bool ReadAllBytes(int fd, std::string* bytes, long sizeHint = 0);

// Turns "\r\n" and then every remaining "\r" into "\n".
wxString NormaliseLineEnds(const wxString& text);

// Reads the whole file at `path` and decodes it (TextDecoding.h: a byte-order mark, else
// UTF-8 as far as it is valid, else Latin-1, so that no byte is ever dropped), with the line
// ends normalised; `report` (if given) tells how the file was stored. Refuses what the editor
// cannot show faithfully: a file that is not a regular file, cannot be read, cannot be decoded
// or holds a NUL character. On failure `text` is untouched and `reason` (if given) says why,
// in words for the user.
bool ReadScriptFile(const wxString& path, wxString* text, wxString* reason = nullptr,
                    DecodeReport* report = nullptr);

// Writes `text` to `path` in `format` (encoding, byte-order mark, line ends). The new text goes
// to a temporary file in the same folder that is flushed to the disk and then renamed over the
// target, so the old file stays whole until the new one is complete. A symbolic link is kept
// (its target is replaced), and so are the permissions of an existing file; a file the user
// may not write is not replaced. A file with other hard links, one that belongs to another
// user, or one in a folder the user may not write, is written in place, after room for the
// new text has been reserved. On failure
// `reason` (if given) says why; nothing on disk has changed unless the in-place write itself
// failed part way.
bool WriteScriptFile(const wxString& path, const wxString& text, wxString* reason = nullptr,
                     const TextFormat& format = TextFormat());
