#include "host/nyquist/NyquistProtocol.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <random>

#include "host/text/LispString.h"

namespace {

const char* Find(const char* begin, const char* end, const char* needle, size_t length) {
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

// "> " or "1> ": what the interpreter's own reader prints while it waits for input, e.g. in
// the break loop of a script that called (break).
bool IsPrompt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return text.compare(i, std::string::npos, "> ") == 0;
}

// Whether `text`, the start of a line, may still become such a prompt. Break levels are
// small numbers, so what is held back while it might is only ever a few bytes.
bool MayBecomePrompt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && i < 3 && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == text.size()) {
        return !text.empty();
    }
    if (text[i++] != '>') {
        return false;
    }
    return i == text.size() || (i + 1 == text.size() && text[i] == ' ');
}

// Lines of chatter and the last line kept for messages are cut to this many bytes.
constexpr size_t kKeptLine = 4096;
// The most of a value kept (bytes).
constexpr size_t kKeptValue = size_t(1) << 20;

void AppendCapped(std::string& line, const char* p, size_t size) {
    if (line.size() < kKeptLine) {
        line.append(p, std::min(size, kKeptLine - line.size()));
    }
}

std::string Mark(const char* name, const std::string& token) {
    return std::string("\x01sonavel:") + name + ":" + token + "\x01";
}

}  // namespace

namespace nyquistmarks {

std::string Value(const std::string& token) {
    return Mark("value", token);
}
std::string Error(const std::string& token) {
    return Mark("error", token);
}
std::string End(const std::string& token) {
    return Mark("end", token);
}

std::string NewToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            break;
        }
        got += n;
    }
    if (got < sizeof bytes) {
        // No kernel randomness: still different for every run.
        std::random_device device;
        std::mt19937_64 mix(
            device() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix());
        }
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

}  // namespace nyquistmarks

std::string MakeNyquistDriver(const std::string& scriptPath, const std::string& token,
                              const std::string& before, const std::string& after) {
    // The driver keeps its state in global variables only: `eval` sees the lexical
    // variables of the code that calls it, and the script's names must mean what they would
    // at the interpreter's top level. A mark is printed as (code-char 1), never spelled out,
    // and the token only ever appears as two halves in the driver's own code, so neither an
    // echo nor a backtrace of the driver contains a whole mark.
    const std::string half1 = LispString(token.substr(0, token.size() / 2));
    const std::string half2 = LispString(token.substr(token.size() / 2));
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
        " (format t \"~asonavel:~a:~a~a~a\" *sonavel-mark* *sonavel-status* " +
        half1 + " " + half2 +
        " *sonavel-mark*)"
        " (if (equal *sonavel-status* \"value\")"
        "  (if (stringp *sonavel-value*) (princ *sonavel-value*) (prin1 *sonavel-value*)))"
        " (format t \"~asonavel:end:~a~a~a~%\" *sonavel-mark* " +
        half1 + " " + half2 + " *sonavel-mark*)";
    // Inside the same form, so that a break loop the script enters never reads it.
    driver += after;
    driver += ")\n";
    // Also read by a break loop that the script enters on purpose (break): it ends the run.
    driver += "(exit)\n";
    return driver;
}

NyquistOutputFilter::NyquistOutputFilter(const std::string& token)
    : mValueMark(nyquistmarks::Value(token)),
      mErrorMark(nyquistmarks::Error(token)),
      mEndMark(nyquistmarks::End(token)) {}

void NyquistOutputFilter::Feed(const char* data, size_t size, std::string& out) {
    const char* p = data;
    const char* end = data + size;
    if (mStage == Stage::Starting) {
        FeedStarting(p, end);
    }
    if (p < end && mStage != Stage::Starting) {
        FeedRunning(p, end, out);
    }
}

void NyquistOutputFilter::FeedStarting(const char*& p, const char* end) {
    const size_t beginLength = std::strlen(nyquistmarks::Begin);
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!newline) {
            mPartial.append(p, end);
            // An interpreter that chatters without end before the script: keep the tail
            // only, enough to find the mark and to say what went wrong.
            if (mPartial.size() > 4 * kKeptLine) {
                mPartial.erase(0, mPartial.size() - kKeptLine);
            }
            p = end;
            return;
        }
        mPartial.append(p, newline + 1);
        p = newline + 1;
        std::string line;
        line.swap(mPartial);
        if (Find(line.data(), line.data() + line.size(), nyquistmarks::Begin, beginLength)) {
            mStage = Stage::Running;
            return;
        }
        if (!IsBlank(line)) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            mLastChatter = line.substr(0, kKeptLine);
        }
    }
}

void NyquistOutputFilter::FeedRunning(const char* p, const char* end, std::string& out) {
    while (p < end) {
        if (mStage == Stage::Result) {
            TakeResult(p, end - p);
            return;
        }
        if (mStage == Stage::Done) {
            return;
        }
        if (!mHeld.empty()) {
            // Bytes that began like a mark: go on until they are one or cannot become one.
            while (p < end) {
                mHeld += *p++;
                const bool value = mHeld == mValueMark;
                if (value || mHeld == mErrorMark) {
                    mFailed = !value;
                    out += mPrompt;
                    mPrompt.clear();
                    mHeld.clear();
                    mStage = Stage::Result;
                    break;
                }
                if (mValueMark.compare(0, mHeld.size(), mHeld) != 0 &&
                    mErrorMark.compare(0, mHeld.size(), mHeld) != 0) {
                    // Just output: the first byte, and the rest looked at afresh.
                    std::string held;
                    held.swap(mHeld);
                    Emit(held.data(), held.data() + 1, out);
                    FeedRunning(held.data() + 1, held.data() + held.size(), out);
                    break;
                }
            }
            continue;
        }
        const char* mark = static_cast<const char*>(std::memchr(p, '\x01', end - p));
        if (!mark) {
            Emit(p, end, out);
            return;
        }
        Emit(p, mark, out);
        mHeld.assign(1, '\x01');
        p = mark + 1;
    }
}

void NyquistOutputFilter::Emit(const char* p, const char* end, std::string& out) {
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (newline) {
            out += mPrompt;
            out.append(p, newline + 1);
            AppendCapped(mLine, mPrompt.data(), mPrompt.size());
            AppendCapped(mLine, p, newline - p);
            mPrompt.clear();
            mLastLine.swap(mLine);
            mLine.clear();
            mLineLength = 0;
            p = newline + 1;
            continue;
        }
        if (mLineLength == 0) {
            std::string line = mPrompt;
            line.append(p, end);
            if (MayBecomePrompt(line)) {
                mPrompt.swap(line);
                return;
            }
        }
        out += mPrompt;
        out.append(p, end);
        AppendCapped(mLine, mPrompt.data(), mPrompt.size());
        AppendCapped(mLine, p, end - p);
        mLineLength += mPrompt.size() + (end - p);
        mPrompt.clear();
        return;
    }
}

void NyquistOutputFilter::TakeResult(const char* data, size_t size) {
    const size_t before = mValue.size();
    mValue.append(data, size);
    // The end mark may have been split between two reads: look a little behind.
    const size_t from = before >= mEndMark.size() ? before - mEndMark.size() : 0;
    const char* begin = mValue.data() + from;
    const char* mark = Find(begin, mValue.data() + mValue.size(), mEndMark.data(), mEndMark.size());
    if (mark) {
        mValue.resize(mark - mValue.data());
        mStage = Stage::Done;
    }
    // The value is for the status bar and the output view: its beginning is plenty, and a
    // value that is never done (a circular list, printed) must not fill the host's memory.
    // Past the limit only the last few bytes stay, where the end mark may begin.
    if (mValue.size() > kKeptValue + mEndMark.size()) {
        if (!mValueCut) {
            size_t cut = kKeptValue;
            while (cut > 0 && (static_cast<unsigned char>(mValue[cut]) & 0xC0) == 0x80) {
                --cut;  // not in the middle of a character
            }
            mValueCut = cut;
        }
        mValue.erase(kKeptValue, mValue.size() - kKeptValue - mEndMark.size());
    }
    if (mStage == Stage::Done && mValueCut) {
        mValue.resize(mValueCut);
        mValue += "\xE2\x80\xA6";  // ...
    }
}

void NyquistOutputFilter::Finish(std::string& out) {
    if (mStage == Stage::Running) {
        if (!mHeld.empty() || !IsPrompt(mPrompt)) {
            out += mPrompt;
            out += mHeld;
        }
        mPrompt.clear();
        mHeld.clear();
    } else if (mStage == Stage::Starting && !IsBlank(mPartial)) {
        mLastChatter = mPartial.substr(0, kKeptLine);
    }
    mPartial.clear();
}
