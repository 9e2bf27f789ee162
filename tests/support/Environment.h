// Environment variables a test sets for the code under test: a temporary folder of the
// test's own, the sound system's configuration.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/filename.h>
#include <wx/string.h>

// Sets `name` for as long as it lives, then puts back what was there (or nothing).
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const wxString& value) : mName(name) {
        const char* old = getenv(name);
        mHad = old != nullptr;
        mOld = old ? old : "";
        setenv(name, value.utf8_str().data(), 1);
    }
    ~ScopedEnv() {
        if (mHad) {
            setenv(mName.c_str(), mOld.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

// Points ALSA at a configuration of its own before PortAudio starts: each test case runs in
// a process of its own, so the setting holds for the whole case.
inline void UseAlsaConfig(const wxString& folder, const char* text) {
    const wxString path = wxFileName(folder, "asound.conf").GetFullPath();
    std::ofstream(path.utf8_str().data()) << text;
    setenv("ALSA_CONFIG_PATH", path.utf8_str().data(), 1);
    // No sound server either: PortAudio would also try JACK.
    setenv("JACK_NO_START_SERVER", "1", 1);
}

// A machine without a sound card: the default device is a card that does not exist.
constexpr const char* kNoSoundCard = "pcm.!default { type hw card 31 }\n";
// ALSA's null device: plays everything into nothing, at the pace of a real card.
constexpr const char* kNullSoundCard = "pcm.!default { type null }\n";
