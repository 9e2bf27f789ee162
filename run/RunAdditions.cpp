#include "run/RunAdditions.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    // Where locations are tracked, separators go in at the chunks' ends.
    std::string bytes;
    std::string piece;
    size_t from = 0;
    for (const size_t at : mBreaks) {
        if (at < from || at > script.size()) {
            continue;
        }
        EncodeUtf8(script.substr(from, at - from), piece);
        bytes += piece;
        bytes += " " + Separator() + " ";
        from = at;
    }
    EncodeUtf8(script.substr(from), piece);
    bytes += piece;
    if (!mFolder.WriteFile(kScriptCopy, bytes.data(), bytes.size(), why)) {
        return false;
    }
    if (mTrackLocations) {
        const std::string handler = BreakHandler();
        if (!mFolder.WriteFile(kBreakHandler, handler.data(), handler.size(), why)) {
            return false;
        }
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
    if (mTrackLocations) {
        c += TrackingLoop();
    } else {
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
    }
    return true;
}

std::string RunAdditions::Separator() const {
    // A symbol the script cannot name without the token (the reader makes it upper case).
    std::string name = "KETTOVA-";
    for (const char ch : mToken) {
        name += char(std::toupper(static_cast<unsigned char>(ch)));
    }
    return name;
}

void RunAdditions::TrackLocations(std::vector<size_t> breaks) {
    mTrackLocations = true;
    mBreaks = std::move(breaks);
    std::sort(mBreaks.begin(), mBreaks.end());
    // The handler tells when it is done with a break's files; they go at once, so that a
    // script that catches many errors leaves no heap of them.
    AddMarkKind("spent", [this](const std::string& payload) {
        char* end = nullptr;
        const long n = std::strtol(payload.c_str(), &end, 10);
        if (end && *end == '\0' && n > 0) {
            DeleteSpent(n);
        }
    });
}

void RunAdditions::DeleteSpent(long n) {
    for (; mSpent < n; ++mSpent) {
        std::remove(PathOf("capture-" + std::to_string(mSpent)).c_str());
        std::remove(PathOf("trace-" + std::to_string(mSpent + 1)).c_str());
    }
}

// How the location is learnt, with what the interpreter offers (measured with Debian's `ny`):
//
// - The user's forms are read from the copy and evaluated by a loop at top level that keeps
//   its state in global variables only. It counts the separators it meets (chunks) and the
//   forms read since (the datum): that is where the run stands. A cleanup around the loop
//   prints the location mark when the loop did not get to the end. The mark ends without a
//   newline: it follows the interpreter's error line, which must stay the last line the host
//   has seen (its status message).
// - The innermost closures come from the interpreter's break loop. `let` does not bind the
//   interpreter's special variables here; `progv` does. With *breakenable* bound to t an error
//   enters the break loop, which prints the message to *error-output* and reads its next form
//   from *debug-io*: bound to a file holding the handler (break.lsp), and *error-output* to a
//   capture file. The handler takes the frames of `(baktrace 40)` ("Function:
//   #<Closure-NAME: ...>", innermost first) and signals the error again, with *breakenable*
//   nil and the streams the run began with: through whatever errset catches it that prints
//   the very line the interpreter prints without the break loop, and an errset of the script
//   catches it as before. (A throw out of the break loop would leave the interpreter's break
//   level raised.) The handler is code in a file, read only when a break happens: code kept
//   in the heap is marked by every garbage collection and slows a long computation.
// - What the script writes to *error-output* lands in the capture file; the handler and the
//   cleanup copy it out unchanged, so it comes later than text written after it to the
//   standard output. The script's own (break) enters its break loop as before, reading from
//   the *debug-io* the run began with. The script sees *breakenable* t, *tracenable* nil and
//   these two streams during the run.
// - Break files are numbered, never truncated: a file truncated and written again is flushed
//   to the disk when closed (ext4), which made each caught error take milliseconds.
std::string RunAdditions::BreakHandler() const {
    std::string h;
    // First a small form, so that the frames the backtrace prints are few and short.
    h += "(progn (progv '(*breakenable*) '(nil)"
         " (setq kettova:breaks (1+ kettova:breaks) kettova:traced (open (format nil \"~a-~a\""
         " kettova:trace kettova:breaks) :direction :output))"
         " (progv '(*error-output*) (list kettova:traced) (baktrace 40))"
         " (close kettova:traced))"
         " (eval (read *debug-io*)))\n";
    h += R"lisp((progn
 (close *debug-io*)
 (setq *debug-io* (open kettova:break))
 (progv '(*breakenable*) '(nil)
  (let ((o (make-string-output-stream)) (s nil) (c nil) (text nil) (at nil) (any nil) (i 0)
        (j nil) (n 0) (frames nil) (line nil) (msg nil))
   (close kettova:captured)
   (setq s (open (format nil "~a-~a" kettova:capture (1- kettova:breaks))))
   (loop (setq c (read-char s)) (if (null c) (return)) (write-char c o))
   (close s)
   (setq kettova:captured (open (format nil "~a-~a" kettova:capture kettova:breaks)
                                :direction :output)
         *error-output* kettova:captured)
   (setq text (get-output-stream-string o) n (length text))
   (dolist (h '("error: " "break: "))
    (setq i 0)
    (loop
     (setq j (string-search h text :start i))
     (if (null j) (return))
     (if (or (null any) (> j any)) (setq any j))
     (if (and (or (= j 0) (char= (char text (1- j)) #\newline)) (or (null at) (> j at)))
         (setq at j))
     (setq i (1+ j))))
   (setq at (or at any 0))
   (if (> at 0) (princ (subseq text 0 at) kettova:out))
   (setq msg (subseq text (min n (+ at 7))
                     (max (min n (+ at 7))
                          (or (string-search (format nil "~%if continued: ") text :start at)
                              (1- n)))))
   (cond
    ((and (<= (+ at 7) n) (string= "break: " (subseq text at (+ at 7))))
     @SPENT@
     (progv '(*error-output* *debug-io*) (list kettova:out kettova:debug) (break msg))
     (continue))
    (t
     (setq s (open (format nil "~a-~a" kettova:trace kettova:breaks)))
     (loop (setq line (read-line s)) (if (null line) (return))
      (if (and (> (length line) 20) (string= "Function: #<Closure-" (subseq line 0 20)))
          (setq frames (cons (subseq line 20 (or (string-search ": #" line :start 20)
                                                 (length line)))
                             frames))))
     (close s)
     @SPENT@
     (setq i 0 j 0)
     (loop (setq i (string-search (string #\newline) msg :start j)) (if (null i) (return))
      (setq j (1+ i)))
     (setq kettova:frames (reverse frames)
           kettova:tail (subseq msg (max j (- (length msg) 200))))
     (progv '(*error-output* *debug-io*) (list kettova:out kettova:debug) (error msg)))))))
)lisp";
    const std::string spent = MarkForm("spent", "kettova:breaks");
    for (size_t at; (at = h.find("@SPENT@")) != std::string::npos;) {
        h.replace(at, 7, spent);
    }
    return h;
}

std::string RunAdditions::TrackingLoop() const {
    const std::string half1 = LispString(Separator().substr(0, Separator().size() / 2));
    const std::string half2 = LispString(Separator().substr(Separator().size() / 2));
    std::string l;
    l += "(progn\n"
         " (setq kettova:in (open kettova:script) kettova:chunk 0 kettova:datum 0"
         " kettova:frames nil kettova:tail nil kettova:ok nil kettova:breaks 0"
         " kettova:out *error-output* kettova:debug *debug-io*"
         " kettova:separator (intern (strcat " +
         half1 + " " + half2 + "))\n  kettova:break " + LispString(PathOf(kBreakHandler)) +
         " kettova:capture " + LispString(PathOf("capture")) + " kettova:trace " +
         LispString(PathOf("trace")) +
         "\n  kettova:captured (open (format nil \"~a-0\" kettova:capture) :direction :output))\n"
         " (if (null kettova:in) (error \"Kettova cannot read its copy of the script\" "
         "kettova:script))\n"
         " (unwind-protect\n"
         "  (progv '(*breakenable* *tracenable* *debug-io* *error-output*)\n"
         "         (list t nil (open kettova:break) kettova:captured)\n"
         "   (loop\n"
         "    (setq kettova:datum (1+ kettova:datum) kettova:form (read kettova:in kettova:eof))\n"
         "    (cond ((eq kettova:form kettova:eof) (return))\n"
         "          ((eq kettova:form kettova:separator)\n"
         "           (setq kettova:chunk (1+ kettova:chunk) kettova:datum 0))\n"
         "          (t (setq kettova:frames nil kettova:tail nil"
         " kettova:value (eval kettova:form)))))\n"
         "   (setq kettova:ok t))\n"
         "  (close kettova:in)\n"
         "  (close kettova:captured)\n"
         "  (setq kettova:in (open (format nil \"~a-~a\" kettova:capture kettova:breaks)))\n"
         "  (loop (setq kettova:form (read-char kettova:in)) (if (null kettova:form) (return))"
         " (write-char kettova:form kettova:out))\n"
         "  (close kettova:in)\n"
         "  (if (null kettova:ok) (progn\n   " +
         MarkForm(kWhereMark,
                  "(let ((o (make-string-output-stream)))"
                  " (format o \"~a ~a~a\" kettova:chunk kettova:datum (code-char 9))"
                  " (dolist (f kettova:frames) (format o \" ~a\" f))"
                  " (format o \"~a~a\" (code-char 9) (or kettova:tail \"\"))"
                  " (get-output-stream-string o))",
                  false) +
         ")))\n"
         " kettova:value)\n";
    return l;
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
