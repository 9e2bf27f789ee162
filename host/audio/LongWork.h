// LongWork: a long piece of the project's audio work (an import, an export) run on a thread of
// its own. Work that ends within half a second shows nothing; longer work shows a dialog with
// its progress and Cancel, and keeps the other windows disabled until it has ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "host/HostApi.h"

class wxWindow;

class SONAVEL_API LongWork {
  public:
    // Called by the work after each piece of it: how far it has come (`total` 0: not known).
    // False: the user cancelled; the work stops and keeps nothing of what it did.
    using Step = std::function<bool(uint64_t done, uint64_t total)>;
    using Job = std::function<void(const Step& step)>;

    // How long work goes on before its progress is shown.
    static constexpr std::chrono::milliseconds kQuietTime{500};
    // The progress dialog's window name.
    static constexpr const char* kDialogName = "progress";

    // `parent`: the window the dialog belongs to; `title` and `message`: what it says
    // ("Import Audio", "Importing song.wav...").
    LongWork(wxWindow* parent, const wxString& title, const wxString& message);

    // Runs `job` on a thread of its own and returns once it has returned, dispatching the
    // toolkit's events meanwhile when the dialog shows. True when the job ran to its end;
    // false when a step told it to stop (Cancel).
    bool Run(const Job& job);

    // For tests: called on the working thread at every step, before the step answers; may
    // wait there (as a slow disk would).
    static void SetStepObserver(std::function<void(uint64_t done, uint64_t total)> observer);

  private:
    wxWindow* mParent;
    wxString mTitle;
    wxString mMessage;
};
