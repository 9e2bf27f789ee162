#include "NyquistProtocol.h"

#include <cstring>

namespace {

std::string LispString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

const char* Find(const char* begin, const char* end, const char* needle) {
    const size_t length = std::strlen(needle);
    if (static_cast<size_t>(end - begin) < length) {
        return nullptr;
    }
    const char* last = end - length;
    for (const char* p = begin; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], last - p + 1));
        if (!p) {
            return nullptr;
        }
        if (std::memcmp(p, needle, length) == 0) {
            return p;
        }
    }
    return nullptr;
}

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n>") == std::string::npos;
}

}  // namespace

std::string MakeNyquistDriver(const std::string& scriptPath, const std::string& before,
                              const std::string& after) {
    // The driver keeps its state in global variables only: `eval` sees the lexical
    // variables of the code that calls it, and the script's names must mean what they would
    // at the interpreter's top level. A mark is printed as (code-char 1), never spelled out.
    std::string driver;
    driver += '\x06';  // no echo of the input
    driver += "(setf *breakenable* nil)\n";
    driver +=
        "(setq *sonavel-eof* (list nil) *sonavel-value* nil *sonavel-form* nil"
        " *sonavel-mark* (string (code-char 1)))\n";
    driver += before;
    driver +=
        "(progn"
        " (setq *sonavel-in* (open " +
        LispString(scriptPath) +
        "))"
        " (format t \"~asonavel:begin~a~%\" *sonavel-mark* *sonavel-mark*)"
        " (setq *sonavel-status* (if *sonavel-in* \"value\""
        "  (progn (format t \"error: cannot open the script file~%\") \"error\")))"
        " (if *sonavel-in* (loop"
        "  (setq *sonavel-form* (errset (read *sonavel-in* *sonavel-eof*) t))"
        "  (if (null *sonavel-form*) (return (setq *sonavel-status* \"error\")))"
        "  (setq *sonavel-form* (car *sonavel-form*))"
        "  (if (eq *sonavel-form* *sonavel-eof*) (return))"
        "  (setq *sonavel-form* (errset (eval *sonavel-form*) t))"
        "  (if (null *sonavel-form*) (return (setq *sonavel-status* \"error\")))"
        "  (setq *sonavel-value* (car *sonavel-form*))))"
        " (if *sonavel-in* (close *sonavel-in*))"
        " (format t \"~asonavel:~a~a\" *sonavel-mark* *sonavel-status* *sonavel-mark*)"
        " (if (equal *sonavel-status* \"value\")"
        "  (if (stringp *sonavel-value*) (princ *sonavel-value*) (prin1 *sonavel-value*)))"
        " (format t \"~asonavel:end~a~%\" *sonavel-mark* *sonavel-mark*)";
    // Inside the same form, so that a break loop the script enters never reads it.
    driver += after;
    driver += ")\n";
    // Also read by a break loop that the script enters on purpose (break): it ends the run.
    driver += "(exit)\n";
    return driver;
}

void NyquistOutputFilter::Feed(const char* data, size_t size, std::string& out) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        if (mStage == Stage::Result) {
            TakeResult(p, end - p);
            return;
        }
        if (mStage == Stage::Done) {
            return;
        }
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!newline) {
            mPartial.append(p, end);
            return;
        }
        const char* next = newline + 1;
        if (mPartial.empty()) {
            TakeLine(p, next - p, out);
        } else {
            mPartial.append(p, next);
            std::string line;
            line.swap(mPartial);
            TakeLine(line.data(), line.size(), out);
        }
        p = next;
    }
}

void NyquistOutputFilter::TakeLine(const char* line, size_t size, std::string& out) {
    const char* end = line + size;
    if (mStage == Stage::Starting) {
        if (Find(line, end, nyquistmarks::Begin)) {
            mStage = Stage::Running;
        } else {
            std::string text(line, end);
            if (!IsBlank(text)) {
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                    text.pop_back();
                }
                mLastChatter = text;
            }
        }
        return;
    }
    // Running: the line is the script's, unless the driver's result follows the script's
    // last (perhaps unterminated) output on it.
    if (std::memchr(line, '\x01', size)) {
        const char* mark = Find(line, end, nyquistmarks::Value);
        const char* error = Find(line, end, nyquistmarks::Error);
        if (error && (!mark || error < mark)) {
            mark = error;
            mFailed = true;
        }
        if (mark) {
            out.append(line, mark);
            mStage = Stage::Result;
            const size_t markLength =
                std::strlen(mFailed ? nyquistmarks::Error : nyquistmarks::Value);
            TakeResult(mark + markLength, end - mark - markLength);
            return;
        }
    }
    out.append(line, end);
    mLastLine.assign(line, end - 1);
}

void NyquistOutputFilter::TakeResult(const char* data, size_t size) {
    const size_t before = mValue.size();
    mValue.append(data, size);
    // The end mark may have been split between two reads: look a little behind.
    const size_t markLength = std::strlen(nyquistmarks::End);
    const size_t from = before >= markLength ? before - markLength : 0;
    const char* begin = mValue.data() + from;
    const char* mark = Find(begin, mValue.data() + mValue.size(), nyquistmarks::End);
    if (mark) {
        mValue.resize(mark - mValue.data());
        mStage = Stage::Done;
    }
}

namespace {
// "> " or "1> ": what the interpreter's own reader prints while it waits for input, e.g. in
// the break loop of a script that called (break).
bool IsPrompt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return text.compare(i, std::string::npos, "> ") == 0;
}
}  // namespace

void NyquistOutputFilter::Finish(std::string& out) {
    if (mStage == Stage::Running && !IsPrompt(mPartial)) {
        out += mPartial;
    } else if (mStage == Stage::Starting && !IsBlank(mPartial)) {
        mLastChatter = mPartial;
    }
    mPartial.clear();
}
