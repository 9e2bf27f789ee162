// Script files as bytes on disk: reading one into text the editor can hold, and writing text
// back without ever leaving a half-written file behind. No window needed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <sys/types.h>

#include <wx/string.h>

#include "host/text/TextDecoding.h"

// Reads everything from `fd` to its end into `bytes`, through interrupted calls; `sizeHint`
// (the file's size, if known) spares reallocations. False on an error, with errno telling why,
// and when there are more than `limit` bytes (errno EFBIG).
bool ReadAllBytes(int fd, std::string* bytes, long sizeHint = 0, size_t limit = SIZE_MAX);

// Turns "\r\n" and then every remaining "\r" into "\n".
wxString NormaliseLineEnds(const wxString& text);

// What a script file held when it was last read or written here, to tell later whether another
// program has changed it: its size, times and identity, and a hash of its bytes for when these
// tell nothing (a file rewritten within the clock's tick, or given its old time back).
struct FileStamp {
    bool known = false;  // false: no file known, and any file there counts as changed
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};  // the file's times
    timespec changed{};
    timespec taken{};  // when the stamp was taken
    size_t hash = 0;   // of the file's bytes
};

enum class DiskChange {
    Same,        // what the stamp knows (or only touched: same bytes, new times)
    Changed,     // other bytes, or any file where the stamp knows none
    Vanished,    // no file there any more
    NotAFile,    // a folder, a pipe or a device there now
    Unreadable,  // a file there that cannot be read
};

// Compares the file at `path` with `stamp`. The times alone settle it only for a stamp taken
// well after the file's last change; otherwise the bytes are read and hashed. A file touched
// without change updates the stamp and is the same. For NotAFile and Unreadable, `reason` (if
// given) says why, in words for the user.
DiskChange CompareWithDisk(const wxString& path, FileStamp* stamp, wxString* reason = nullptr);

// Stamps the file at `path` as it is now, its bytes read; false, with a stamp that knows no
// file, when it cannot be read.
bool StampFile(const wxString& path, FileStamp* stamp);

// Reads the whole file at `path` and decodes it (TextDecoding.h: a byte-order mark, else
// UTF-8 as far as it is valid, else Latin-1, so that no byte is ever dropped), with the line
// ends normalised; `report` (if given) tells how the file was stored. Refuses what the editor
// cannot show faithfully: a file that is not a regular file, cannot be read, cannot be decoded
// or holds a NUL character. On failure `text` is untouched and `reason` (if given) says why,
// in words for the user. `stamp` (if given) gets the stamp of what was read.
bool ReadScriptFile(const wxString& path, wxString* text, wxString* reason = nullptr,
                    DecodeReport* report = nullptr, FileStamp* stamp = nullptr);

// Writes `text` to `path` in `format` (encoding, byte-order mark, line ends). The new text goes
// to a temporary file in the same folder that is flushed to the disk and then renamed over the
// target, so the old file stays whole until the new one is complete. A symbolic link is kept
// (its target is replaced), and so are the permissions of an existing file; a file the user
// may not write is not replaced. A file with other hard links, one that belongs to another
// user, or one in a folder the user may not write, is written in place, after room for the
// new text has been reserved. On failure
// `reason` (if given) says why; nothing on disk has changed unless the in-place write itself
// failed part way. `stamp` (if given) gets the stamp of what was written.
bool WriteScriptFile(const wxString& path, const wxString& text, wxString* reason = nullptr,
                     const TextFormat& format = TextFormat(), FileStamp* stamp = nullptr);
