// Sound files: the clip read from any file libsndfile can decode, and written as 32-bit float
// WAV or as FLAC.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"

// Told after each piece of a long read or write how far it has come (frames done of `total`;
// a total of 0: not known). Returning false stops the work: nothing of it is kept. Called on
// the thread doing the work.
using SoundFileProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Reads the whole file at `path` into a clip named `name` (empty: after the file). Only a
// regular file is read (a link to one too); a named pipe, a device or a socket is refused
// without waiting on it. On failure returns null and puts one sentence naming the file and
// the reason in `error` (a file that cannot be opened or decoded, or that has other than one
// or two channels). Stopped by `progress`, it returns null with `error` saying so.
SONAVEL_API ClipPtr ReadSoundFile(const wxString& path, wxString* error,
                                  const wxString& name = wxString(),
                                  const SoundFileProgress& progress = SoundFileProgress());

// What the header of the sound file at `path` says: its length in frames, its channels and
// rate, read without the samples (and, as ReadSoundFile, from a regular file only). On failure
// returns false with a sentence in `error`.
struct SoundFileHeader {
    uint64_t frames = 0;
    int channels = 0;
    int rate = 0;
};
SONAVEL_API bool ReadSoundFileHeader(const wxString& path, SoundFileHeader* header,
                                     wxString* error);

enum class SoundFileFormat {
    FloatWav,  // WAV, 32-bit float samples: nothing is lost
    Flac,      // FLAC, 24-bit: samples beyond -1..1 are clipped
};

// The format that export chooses by the extension of `path` (.wav, .flac; any case).
// Returns false for any other extension.
SONAVEL_API bool FormatForPath(const wxString& path, SoundFileFormat* format);

// Writes `clip` to `path` in `format`, atomically: the sound goes to a new file in the same
// folder, is flushed to the disk and only then takes the name, so an existing file at `path`
// is either replaced whole or left as it was. On failure returns false and puts a sentence
// in `error`. Stopped by `progress`, it returns false and leaves no file of its own behind.
SONAVEL_API bool WriteSoundFile(const Clip& clip, const wxString& path, SoundFileFormat format,
                                wxString* error,
                                const SoundFileProgress& progress = SoundFileProgress());
