// RunAdditions: the one place that says what Kettova adds to a run of the user's script, through
// the host interface alone (a script goes in, output comes out). Per run it makes a token of
// Kettova's own and a private folder (RunFolder); the user's text is copied there, and the host
// is handed a small script that reads that copy and evaluates its forms in order, as the host
// would evaluate the user's script itself (each form sees what the ones before defined, the
// last one's value is the run's value). What the run prints comes back through RunMarkFilter,
// which takes Kettova's marks out before the output view shows anything.
//
// Features add their parts, before BuildCommand:
//   AddPrelude    Lisp evaluated at top level before the user's first form;
//   AddMarkKind   a kind of mark and its handler, called with the payload as soon as the mark
//                 has arrived, during the run (MarkForm gives the Lisp that prints one);
//   AddEndHook    called once the run has ended, before the folder goes.
// A run: Open, the parts, BuildCommand, the run with Filter() in the redirector, End.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/ErrorLocator.h"
#include "run/RunFolder.h"
#include "run/RunMarkFilter.h"

class RunAdditions {
  public:
    using MarkHandler = std::function<void(const std::string& payload)>;
    // `succeeded`: the host applied the run (its script ran to its end without an error).
    using EndHook = std::function<void(bool succeeded)>;

    RunAdditions();
    // Removes the folder (End's hooks are not called if End was not).
    ~RunAdditions();
    RunAdditions(const RunAdditions&) = delete;
    RunAdditions& operator=(const RunAdditions&) = delete;

    // Makes the private folder, after removing those of runs whose host died. False (and
    // `why`) when it cannot be made: nothing can be added to the run then.
    bool Open(std::string* why);
    // The folder's path (empty before Open), and the path of a file in it.
    const std::string& Folder() const { return mFolder.Path(); }
    std::string PathOf(const std::string& name) const { return mFolder.PathOf(name); }

    // ---- parts ----
    void AddPrelude(const std::string& lisp) { mPreludes.push_back(lisp); }
    void AddMarkKind(const std::string& kind, MarkHandler handler);
    void AddEndHook(EndHook hook) { mEndHooks.push_back(std::move(hook)); }
    // One Lisp form that prints a mark of `kind` whose payload is what the Lisp expression
    // `payload` prints with princ (a string or a number, without the bytes 1 and 2). The mark
    // ends its line, so that it arrives at once; the newline is the mark's own and never
    // shown. The token is never spelled whole in it. It prints to the standard output the run
    // began with.
    std::string MarkForm(const std::string& kind, const std::string& payload) const {
        return MarkForm(kind, payload, true);
    }

    // ---- the run ----
    // Writes the user's `script` to the folder and sets `command` to the script to hand the
    // host (UTF-8). False (and `why`) when the copy cannot be written.
    bool BuildCommand(std::wstring_view script, std::string* command, std::string* why);
    // The output filter for the run's redirector; it hands each mark to its kind's handler.
    RunMarkFilter& Filter() { return *mFilter; }
    // While a mark's handler runs: the output that mark came right after (RunMarkFilter::Mark).
    const std::string& OutputBeforeMark() const;
    // The run has ended: the end hooks in the order they were added, then the folder goes.
    void End(bool succeeded);
    // The Lisp that makes Kettova's own names for what its code calls (kettova:format...), and
    // kettova:restore-names; evaluated before anything else of the run.
    static std::string Aliases();

    // ---- where a run that failed stopped ----
    // Makes the run say where it was when a form of the script failed, or when the run ended
    // before its last form: a mark of kind kWhereMark (payload: see ParseWhere in
    // run/ErrorLocator.h) with the chunk of the copy (`breaks`: ascending positions in the
    // user's text where a separator goes into the copy, see PlanChunks) and the forms read in
    // it, the names of the closures on the interpreter's stack at the error, innermost first,
    // and the end of the error's message. Errors the script catches itself, its own break
    // loop, and what it writes to *error-output* behave as before (RunAdditions.cpp says how).
    void TrackLocations(std::vector<size_t> breaks);
    static constexpr const char* kWhereMark = "where";
    // Once the location mark has come: the script's own functions that were on the stack at
    // the error, innermost first (none when the error entered no break loop).
    const std::vector<ScriptFrame>& Frames() const { return mFrames; }

    // The file names in the folder.
    static constexpr const char* kScriptCopy = "script.lsp";
    static constexpr const char* kTraceFile = "trace.txt";
    static constexpr const char* kDefsFile = "defs.txt";

  private:
    // The symbol that separates two chunks in the copy.
    std::string Separator() const;
    // The Lisp of the location tracking: the break handler and the loop.
    std::string BreakHandler() const;
    std::string TrackingLoop() const;
    void ReadFrames();
    static constexpr const char* kBreakMark = RunMarkFilter::kBreakKind;
    static constexpr const char* kQuietMark = RunMarkFilter::kQuietKind;
    // `endsLine` false: the mark ends without a newline, so that it leaves the last line the
    // host has seen as it was; it arrives with the next line or at the run's end.
    std::string MarkForm(const std::string& kind, const std::string& payload, bool endsLine) const;
    void Deliver(const RunMarkFilter::Mark& mark);

    const std::string mToken;
    RunFolder mFolder;
    std::unique_ptr<RunMarkFilter> mFilter;
    std::vector<std::string> mPreludes;
    std::vector<std::pair<std::string, MarkHandler>> mMarkKinds;
    std::vector<EndHook> mEndHooks;
    bool mEnded = false;
    bool mTrackLocations = false;
    std::vector<size_t> mBreaks;
    std::vector<ScriptFrame> mFrames;
    const RunMarkFilter::Mark* mDelivering = nullptr;
};
