// How the host talks to a stand-alone Nyquist interpreter: the program it feeds on standard
// input, and the filter that keeps only what the script prints out of everything the
// interpreter writes (banner, prompts, echoes, printed values).
#pragma once

#include <cstddef>
#include <string>

#include "host/HostApi.h"

// Lines the driver program prints around the script's own output. They start and end with
// the byte 0x01, which the driver builds at run time, so that not even an echo of the driver
// itself can contain them. The marks printed after the script carry a random token of the
// run's own, which the script has no way to know: a script that prints something that looks
// like a mark is just printing. The mark before the script needs no token (nothing of the
// script runs before it); a stand-in interpreter in the tests prints it too.
namespace nyquistmarks {
inline constexpr const char* Begin = "\x01sonavel:begin\x01";  // then a newline
// The mark after the script: its value follows (or its failure), then the end mark.
SONAVEL_API std::string Value(const std::string& token);
SONAVEL_API std::string Error(const std::string& token);  // the script failed
SONAVEL_API std::string End(const std::string& token);    // after the value
// A fresh token for one run: letters and digits only, hard to guess.
SONAVEL_API std::string NewToken();
}  // namespace nyquistmarks

// The interpreter's whole standard input for one run of the script in `scriptPath` (a UTF-8
// file): echo off, errors that print and return instead of entering the break loop, the
// script's forms read and evaluated one by one up to the first error, the marks carrying
// `token`, the last form's value, and an exit that also ends a break loop the script may enter
// on purpose. The token is written in pieces, never whole, and kept in no variable the script
// could read. `before` (Lisp forms, may be empty) is evaluated at top level just before the
// script begins; `after` (one form, may be empty) once its value has been reported, and only
// when the driver got that far: the host's hand-over of audio to the script and back.
SONAVEL_API std::string MakeNyquistDriver(const std::string& scriptPath, const std::string& token,
                                          const std::string& before = std::string(),
                                          const std::string& after = std::string());

// Splits what the interpreter writes into the script's output and the script's value. Bytes
// are passed through unchanged and as soon as they arrive, also a line still without its
// newline; only the few bytes that may begin a mark or the prompt of a break loop wait for
// what follows them.
class SONAVEL_API NyquistOutputFilter {
  public:
    enum class Stage {
        Starting,  // interpreter start-up, before the script: nothing is passed on
        Running,   // the script's own output
        Result,    // the value is being collected
        Done,      // the driver has finished; the rest is the interpreter's own chatter
    };

    // `token`: the run's token, as given to MakeNyquistDriver.
    explicit NyquistOutputFilter(const std::string& token);

    // Appends the script output that `data` brings to `out`.
    void Feed(const char* data, size_t size, std::string& out);
    // The stream has ended: bytes held back go to `out`, unless they are a break loop's prompt.
    void Finish(std::string& out);

    Stage GetStage() const { return mStage; }
    // The driver reported that a form of the script failed (read or evaluation error).
    bool ScriptFailed() const { return mFailed; }
    // The printed value of the script's last form; complete only at Stage::Done. A value of
    // more than a megabyte is cut there, and ends in an ellipsis.
    const std::string& GetValue() const { return mValue; }
    // The last non-blank line the interpreter wrote before the script began: when it never
    // begins, this usually says why.
    const std::string& GetLastChatter() const { return mLastChatter; }
    // The last complete line of script output (the error message, when the script failed);
    // at most a few kilobytes of it.
    const std::string& GetLastLine() const { return mLastLine; }

  private:
    void FeedStarting(const char*& p, const char* end);
    void FeedRunning(const char* p, const char* end, std::string& out);
    void Emit(const char* p, const char* end, std::string& out);
    void TakeResult(const char* data, size_t size);

    const std::string mValueMark;
    const std::string mErrorMark;
    const std::string mEndMark;
    Stage mStage = Stage::Starting;
    bool mFailed = false;
    std::string mPartial;    // Starting: bytes after the last newline
    std::string mHeld;       // Running: bytes that may begin a mark
    std::string mPrompt;     // Running: a line so far that may be a break loop's prompt
    std::string mLine;       // Running: the current line, for mLastLine
    size_t mLineLength = 0;  // Running: the current line's length so far
    std::string mValue;
    size_t mValueCut = 0;  // the value was too long: its first mValueCut bytes are kept
    std::string mLastChatter;
    std::string mLastLine;
};
