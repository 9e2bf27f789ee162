// How the host talks to a stand-alone Nyquist interpreter: the program it feeds on standard
// input, and the filter that keeps only what the script prints out of everything the
// interpreter writes (banner, prompts, echoes, printed values).
#pragma once

#include <cstddef>
#include <string>

#include "HostApi.h"

// Lines the driver program prints around the script's own output. They start and end with
// the byte 0x01, which the driver builds at run time, so that not even an echo of the driver
// itself can contain them. A stand-in interpreter in the tests prints them too.
namespace nyquistmarks {
inline constexpr const char* Begin = "\x01sonavel:begin\x01";  // then a newline
inline constexpr const char* Value = "\x01sonavel:value\x01";  // then the value's text
inline constexpr const char* Error = "\x01sonavel:error\x01";  // the script failed
inline constexpr const char* End = "\x01sonavel:end\x01";      // after the value
}  // namespace nyquistmarks

// The interpreter's whole standard input for one run of the script in `scriptPath` (a UTF-8
// file): echo off, errors that print and return instead of entering the break loop, the
// script's forms read and evaluated one by one up to the first error, the markers, the last
// form's value, and an exit that also ends a break loop the script may enter on purpose.
// `before` (Lisp forms, may be empty) is evaluated at top level just before the script begins;
// `after` (one form, may be empty) once its value has been reported, and only when the driver
// got that far: the host's hand-over of audio to the script and back.
SONAVEL_API std::string MakeNyquistDriver(const std::string& scriptPath,
                                          const std::string& before = std::string(),
                                          const std::string& after = std::string());

// Splits what the interpreter writes into the script's output, a line at a time, and the
// script's value. Bytes are passed through unchanged.
class SONAVEL_API NyquistOutputFilter {
public:
    enum class Stage {
        Starting,  // interpreter start-up, before the script: nothing is passed on
        Running,   // the script's own output
        Result,    // the value is being collected
        Done,      // the driver has finished; the rest is the interpreter's own chatter
    };

    // Appends the complete lines of script output that `data` finishes to `out`, each with its
    // newline. A partial line is held back until its newline comes, except for the text before
    // the result marker, which the script left unterminated and which is passed on as it is.
    void Feed(const char* data, size_t size, std::string& out);
    // The stream has ended: a script line that never got its newline goes to `out`.
    void Finish(std::string& out);

    Stage GetStage() const { return mStage; }
    // The driver reported that a form of the script failed (read or evaluation error).
    bool ScriptFailed() const { return mFailed; }
    // The printed value of the script's last form; complete only at Stage::Done.
    const std::string& GetValue() const { return mValue; }
    // The last non-blank line the interpreter wrote before the script began: when it never
    // begins, this usually says why.
    const std::string& GetLastChatter() const { return mLastChatter; }
    // The last complete line of script output (the error message, when the script failed).
    const std::string& GetLastLine() const { return mLastLine; }

private:
    void TakeLine(const char* line, size_t size, std::string& out);
    void TakeResult(const char* data, size_t size);

    Stage mStage = Stage::Starting;
    bool mFailed = false;
    std::string mPartial;  // bytes after the last newline, in Starting and Running
    std::string mValue;
    std::string mLastChatter;
    std::string mLastLine;
};
