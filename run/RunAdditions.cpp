#include "run/RunAdditions.h"

#include <sys/random.h>

#include <chrono>
#include <random>

#include "host/text/LispString.h"
#include "host/text/TextDecoding.h"

namespace {

// 32 hex digits from the kernel's randomness (else a seeded generator, still new per run).
std::string NewToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            break;
        }
        got += size_t(n);
    }
    if (got < sizeof bytes) {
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

}  // namespace

RunAdditions::RunAdditions()
    : mToken(NewToken()),
      mFilter(std::make_unique<RunMarkFilter>(
          mToken, [this](const RunMarkFilter::Mark& mark) { Deliver(mark); })) {}

RunAdditions::~RunAdditions() = default;

bool RunAdditions::Open(std::string* why) {
    RunFolder::RemoveAbandoned();
    return mFolder.Create(why);
}

void RunAdditions::AddMarkKind(const std::string& kind, MarkHandler handler) {
    mMarkKinds.emplace_back(kind, std::move(handler));
}

std::string RunAdditions::MarkForm(const std::string& kind, const std::string& payload,
                                   bool endsLine) const {
    // The token in two halves, as two strings: neither an echo of this code nor a backtrace
    // that prints it holds a whole mark.
    const std::string half1 = LispString(mToken.substr(0, mToken.size() / 2));
    const std::string half2 = LispString(mToken.substr(mToken.size() / 2));
    return "(format kettova:stdout \"~akettova:~a~a:" + kind + ":~a~a" + (endsLine ? "~%" : "") +
           "\" (code-char 1) " + half1 + " " + half2 + " " + payload + " (code-char " +
           (endsLine ? "2" : "1") + "))";
}

bool RunAdditions::BuildCommand(std::wstring_view script, std::string* command, std::string* why) {
    // The user's text goes into a file of its own, byte for byte as UTF-8: read back as a
    // string literal it would cost the reader time that grows with the square of its length.
    std::string bytes;
    EncodeUtf8(script, bytes);
    if (!mFolder.WriteFile(kScriptCopy, bytes.data(), bytes.size(), why)) {
        return false;
    }

    std::string& c = *command;
    c.clear();
    // Kettova's state is in global variables named kettova:...: `eval` sees the lexical
    // variables of the code around it, and the user's forms must mean what they would at the
    // interpreter's top level.
    c += "(setq kettova:script " + LispString(PathOf(kScriptCopy)) +
         " kettova:stdout *standard-output* kettova:eof (list nil) kettova:value nil)\n";
    for (const std::string& prelude : mPreludes) {
        c += prelude;
        c += '\n';
    }
    // The loop is a top-level form: the user's forms are evaluated one by one, in order, and
    // the last one's value is this form's, the value of the run.
    c += "(progn\n"
         " (setq kettova:in (open kettova:script))\n"
         " (if (null kettova:in) (error \"Kettova cannot read its copy of the script\" "
         "kettova:script))\n"
         " (unwind-protect\n"
         "  (loop\n"
         "   (setq kettova:form (read kettova:in kettova:eof))\n"
         "   (if (eq kettova:form kettova:eof) (return))\n"
         "   (setq kettova:value (eval kettova:form)))\n"
         "  (close kettova:in))\n"
         " kettova:value)\n";
    return true;
}

void RunAdditions::Deliver(const RunMarkFilter::Mark& mark) {
    const RunMarkFilter::Mark* const outer = mDelivering;
    mDelivering = &mark;
    for (const auto& [kind, handler] : mMarkKinds) {
        if (kind == mark.kind && handler) {
            handler(mark.payload);
        }
    }
    mDelivering = outer;
}

const std::string& RunAdditions::OutputBeforeMark() const {
    static const std::string none;
    return mDelivering ? mDelivering->before : none;
}

void RunAdditions::End(bool succeeded) {
    if (mEnded) {
        return;
    }
    mEnded = true;
    for (const EndHook& hook : mEndHooks) {
        if (hook) {
            hook(succeeded);
        }
    }
    mFolder.Remove();
}
