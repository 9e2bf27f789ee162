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
    // that prints it holds a whole mark. Only Kettova's own names are called (see Aliases).
    const std::string half1 = LispString(mToken.substr(0, mToken.size() / 2));
    const std::string half2 = LispString(mToken.substr(mToken.size() / 2));
    return "(kettova:format kettova:stdout \"~akettova:~a~a:" + kind + ":~a~a" +
           (endsLine ? "~%" : "") + "\" (kettova:code-char 1) " + half1 + " " + half2 + " " +
           payload + " (kettova:code-char " + (endsLine ? "2" : "1") + "))";
}

namespace {

// What Kettova's Lisp calls while the script runs. A script may define any name, 1+ or read
// or a loop macro of its own: Kettova calls the interpreter's own functions under names of
// its own, taken before the script begins (special forms too: the interpreter looks a
// function up by its name at each call, and takes a special form the same way).
const char* const kAliased[] = {"format",
                                "code-char",
                                "read",
                                "eval",
                                "eq",
                                "if",
                                "setq",
                                "progn",
                                "loop",
                                "return",
                                "cond",
                                "null",
                                "not",
                                "and",
                                "or",
                                "car",
                                "cdr",
                                "cons",
                                "list",
                                "+",
                                "-",
                                "<",
                                ">",
                                "min",
                                "length",
                                "open",
                                "close",
                                "errset",
                                "progv",
                                "unwind-protect",
                                "catch",
                                "throw",
                                "error",
                                "continue",
                                "baktrace",
                                "gc",
                                "make-string-input-stream",
                                "make-string-output-stream",
                                "get-output-stream-string",
                                "string-search",
                                "subseq",
                                "princ",
                                "symbol-function",
                                "symbolp",
                                "consp",
                                "fboundp",
                                "member",
                                "let",
                                "dolist",
                                "function",
                                "lambda",
                                "setf",
                                "apply",
                                "equal",
                                "prog1",
                                "soundfilename",
                                "string",
                                "funcall",
                                "exit"};

// Names the host's own driver may call once the script is done: what the script made of them
// is undone then, as the interpreter's top level would never have used it.
const char* const kRestored[] = {"read",  "eval", "errset", "format",  "princ", "prin1", "print",
                                 "close", "open", "equal",  "stringp", "null",  "eq",    "car",
                                 "cdr",   "loop", "return", "exit",    "progn", "if",    "setq",
                                 "cond",  "let",  "list",   "terpri",  "not",   "and",   "or"};

}  // namespace

std::string RunAdditions::Aliases() {
    std::string names;
    for (const char* name : kAliased) {
        names += ' ';
        names += name;
    }
    std::string restored;
    for (const char* name : kRestored) {
        restored += ' ';
        restored += name;
    }
    return "(mapc (function (lambda (n) (setf (symbol-function (intern (strcat \"KETTOVA:\""
           " (symbol-name n)))) (symbol-function n)))) '(" +
           names +
           "))\n"
           "(setq kettova:names (mapcar (function (lambda (n) (cons n (symbol-function n)))) '(" +
           restored +
           ")))\n"
           // Undoes the script's definitions of the names the host's driver uses.
           "(defun kettova:restore-names ()\n"
           " (kettova:dolist (p kettova:names)\n"
           "  (kettova:if (kettova:not (kettova:and (kettova:fboundp (kettova:car p))\n"
           "                (kettova:eq (kettova:symbol-function (kettova:car p)) (kettova:cdr "
           "p))))\n"
           "   (kettova:setf (symbol-function (kettova:car p)) (kettova:cdr p)))))\n";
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

    std::string& c = *command;
    c.clear();
    // Kettova's state is in global variables named kettova:...: `eval` sees the lexical
    // variables of the code around it, and the user's forms must mean what they would at the
    // interpreter's top level.
    c += "(setq kettova:script " + LispString(PathOf(kScriptCopy)) +
         " kettova:stdout *standard-output* kettova:eof (list nil) kettova:value nil)\n";
    c += Aliases();
    if (mTrackLocations) {
        c += BreakHandler();
    }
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
             " (kettova:unwind-protect\n"
             "  (kettova:loop\n"
             "   (kettova:setq kettova:form (kettova:read kettova:in kettova:eof))\n"
             "   (kettova:if (kettova:eq kettova:form kettova:eof) (kettova:return))\n"
             "   (kettova:setq kettova:value (kettova:eval kettova:form)))\n"
             "  (kettova:close kettova:in)\n"
             "  (kettova:restore-names))\n"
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
}

// How the location is learnt, with what the interpreter offers (measured with Debian's `ny`):
//
// - The user's forms are read from the copy and evaluated by a loop at top level that keeps
//   its state in global variables only. It counts the separators it meets (chunks) and the
//   forms read since (the datum): that is where the run stands. A cleanup around the loop
//   prints the location mark when the loop did not get to the end. The mark ends without a
//   newline: it follows the interpreter's error line, which must stay the last line the host
//   has seen (its status message). After each top-level defun or defmacro the loop keeps the
//   function it made, so that a frame is known to be the script's own by the very object,
//   not by a name an flet or a loaded file may share.
// - Errors a script catches cost what they cost without Kettova: errset, for the script and
//   the runtime alike, binds *breakenable* to nil around its form (a macro over the
//   interpreter's own errset), so they never enter the break loop; what they print and where
//   is the interpreter's. *error-output* is never touched: what the script writes to it comes
//   in order with everything else, also when the run is stopped or exits.
// - An error no errset catches enters the break loop (*breakenable* is t around the script's
//   forms). The loop prints the message to *error-output*, then reads its next form from
//   *debug-io*, bound to a string that calls kettova:on-break in the frame of the error:
//   . The frames come from (baktrace) printed into a string. The interpreter prints each
//     argument whole and ignores *print-length*, and a circular one never ends: the printing
//     is cut at the first garbage collection it causes (a throw from *gc-hook*, after a
//     collection just before), so it costs no more than the memory already free. The text
//     and the script's definitions go to files that Kettova reads once the run is over.
//   . The message stays as the interpreter printed it. Where it added "if continued:" (the
//     interpreter prints no such line without the break loop) a "break" mark right after it
//     has RunMarkFilter drop that line. So that the host still sees the error line last, the
//     error is continued once with *error-output* caught in a string: an unbound symbol is
//     looked up again, fails the same way, and its message is printed again for the host
//     after a "quiet" mark (the view never shows it). An error that cannot be continued
//     leaves the break loop by itself, saying so into that string.
//   . Then the error is signalled again with *breakenable* nil and its message going
//     nowhere: the host's own errset ends the run as it would have. The script's (break) and
//     cerror are left as they are: the first is answered from the interpreter's own
//     *debug-io* as before, the second is not continued.
// - Once the loop is done the host's driver runs on: the names it uses are the
//   interpreter's again (kettova:restore-names).
std::string RunAdditions::BreakHandler() const {
    std::string h;
    // The heads of frames are looked for as built here: the handler's own frames print its
    // code, which then never holds them whole.
    h += "(setq kettova:frame-head (strcat (string #\\Newline) \"Function\" \": \")"
         " kettova:own-frame (strcat kettova:frame-head \"#<Closure-\" \"KETTOVA:ON-BREAK:\"))\n";
    h +=
        "(setq kettova:cut-tag (list nil) kettova:tracing nil kettova:retrying nil"
        " kettova:caught nil kettova:trace-path " +
        LispString(PathOf(kTraceFile)) + " kettova:defs-path " + LispString(PathOf(kDefsFile)) +
        ")\n"
        "(setq kettova:cut (function (lambda (&rest a)"
        " (kettova:if kettova:tracing (kettova:throw kettova:cut-tag nil)))))\n"
        // errset as a macro over the interpreter's own.
        "(setq kettova:quiet-symbols '(*breakenable* kettova:caught) kettova:quiet-values '(nil t)"
        " kettova:errset-fsubr (symbol-function 'errset) kettova:progv-fsubr"
        " (symbol-function 'progv))\n"
        "(defmacro kettova:errset-macro (&rest a) (kettova:list kettova:progv-fsubr"
        " 'kettova:quiet-symbols 'kettova:quiet-values (kettova:cons kettova:errset-fsubr a)))\n"
        // The frames, written for Kettova; the innermost frame of the error, as printed.
        "(defun kettova:take-trace ()\n"
        " (kettova:let ((s (kettova:make-string-output-stream)) (text nil) (f nil) (i nil))\n"
        "  (kettova:gc)\n"
        "  (kettova:progv '(*gc-hook* *gc-flag* *breakenable*) (kettova:list kettova:cut nil nil)\n"
        "   (kettova:setq kettova:tracing t)\n"
        "   (kettova:catch kettova:cut-tag\n"
        "    (kettova:progv '(*error-output*) (kettova:list s) (kettova:baktrace 100)))\n"
        "   (kettova:setq kettova:tracing nil))\n"
        "  (kettova:setq text (kettova:get-output-stream-string s)\n"
        "   f (kettova:open kettova:trace-path :direction :output))\n"
        "  (kettova:if f (kettova:progn (kettova:princ text f) (kettova:close f)))\n"
        "  (kettova:setq f (kettova:open kettova:defs-path :direction :output))\n"
        "  (kettova:if f (kettova:progn\n"
        "   (kettova:dolist (d kettova:defs) (kettova:format f \"~a ~a ~a~%\" (kettova:car d)"
        " (kettova:car (kettova:cdr d)) (kettova:car (kettova:cdr (kettova:cdr d)))))\n"
        "   (kettova:close f)))\n"
        "  (kettova:setq i (kettova:string-search kettova:own-frame text))\n"
        "  (kettova:if i (kettova:setq i (kettova:string-search kettova:frame-head text"
        " :start (kettova:+ i 1))))\n"
        "  (kettova:if i (kettova:subseq text (kettova:+ i 11) (kettova:min (kettova:length text)"
        " (kettova:+ i 25))) \"\")))\n"
        // Signals the error again, silently, with *breakenable* nil: the nearest errset ends
        // it (the host's, or the script's that bound *breakenable* itself).
        "(defun kettova:resignal ()\n"
        " (kettova:progv '(*breakenable* *error-output*) (kettova:list nil kettova:discard)\n"
        "  (kettova:error \"Kettova\")))\n"
        // The script's own (break): answered from the interpreter's *debug-io*, as the break
        // loop would have answered it.
        "(defun kettova:answer-break (&aux f)\n"
        " (kettova:setq *debug-io* kettova:debug)\n"
        " (kettova:loop (kettova:setq f (kettova:read kettova:debug kettova:eof))\n"
        "  (kettova:if (kettova:eq f kettova:eof) (kettova:exit))\n"
        "  (kettova:eval f)))\n"
        "(defun kettova:on-break (&aux m i k)\n"
        " (kettova:setq *debug-io* (kettova:make-string-input-stream \"(kettova:on-break)\"))\n"
        " (kettova:if kettova:retrying\n"
        "  (kettova:progn\n"
        "   (kettova:setq kettova:retrying nil *error-output* kettova:saved-eo\n"
        "    m (kettova:get-output-stream-string kettova:capture)\n"
        "    i (kettova:string-search (kettova:format nil \"~%if continued: \") m))\n"
        "   (kettova:if i (kettova:setq m (kettova:subseq m 0 (kettova:+ i 1))))\n"
        "   " +
        MarkForm(kQuietMark, "(kettova:length m)") +
        "\n"
        "   (kettova:princ m kettova:stdout)\n"
        "   (kettova:resignal))\n"
        "  (kettova:progn\n"
        "   (kettova:setq k (kettova:take-trace))\n"
        "   (kettova:cond\n"
        "    ((kettova:or kettova:caught (kettova:string-search \"#<Subr-BREAK:\" k))"
        " (kettova:answer-break))\n"
        "    (t " +
        MarkForm(kBreakMark, "\"\"", false) +
        "\n"
        "     (kettova:if (kettova:string-search \"#<Subr-CERROR:\" k) (kettova:resignal))\n"
        "     (kettova:setq kettova:retrying t kettova:saved-eo *error-output*\n"
        "      kettova:capture (kettova:make-string-output-stream)\n"
        "      *error-output* kettova:capture)\n"
        "     (kettova:continue))))))\n"
        // The cleanup of the loop.
        "(defun kettova:end-run (&aux m i)\n"
        " (kettova:close kettova:in)\n"
        " (kettova:if kettova:retrying (kettova:progn\n"
        "  (kettova:setq kettova:retrying nil *error-output* kettova:stderr\n"
        "   m (kettova:get-output-stream-string kettova:capture)\n"
        "   i (kettova:string-search (kettova:string #\\Newline) m))\n"
        // The first line says that the error cannot be continued; the rest is the script's.
        "  (kettova:if i (kettova:princ (kettova:subseq m (kettova:+ i 1)) kettova:stderr))))\n"
        " (kettova:if (kettova:null kettova:ok)\n  " +
        MarkForm(kWhereMark,
                 "(kettova:format nil \"~a ~a~a~a\" kettova:chunk kettova:datum (kettova:code-char "
                 "9) (kettova:code-char 9))",
                 false) +
        ")\n"
        " (kettova:restore-names))\n";
    return h;
}

std::string RunAdditions::TrackingLoop() const {
    const std::string half1 = LispString(Separator().substr(0, Separator().size() / 2));
    const std::string half2 = LispString(Separator().substr(Separator().size() / 2));
    std::string l;
    l += "(progn\n"
         " (setq kettova:in (open kettova:script) kettova:chunk 0 kettova:datum 0"
         " kettova:ok nil kettova:defs nil kettova:debug *debug-io* kettova:stderr *error-output*"
         " kettova:discard (make-string-output-stream)"
         " kettova:separator (intern (strcat " +
         half1 + " " + half2 +
         ")))\n"
         " (if (null kettova:in) (error \"Kettova cannot read its copy of the script\" "
         "kettova:script))\n"
         " (setf (symbol-function 'errset) (symbol-function 'kettova:errset-macro))\n"
         " (kettova:unwind-protect\n"
         "  (kettova:progv '(*breakenable* *tracenable* *debug-io*)\n"
         "   (kettova:list t nil (kettova:make-string-input-stream \"(kettova:on-break)\"))\n"
         "   (kettova:loop\n"
         "    (kettova:setq kettova:datum (kettova:+ kettova:datum 1)"
         " kettova:form (kettova:read kettova:in kettova:eof))\n"
         "    (kettova:cond ((kettova:eq kettova:form kettova:eof) (kettova:return))\n"
         "     ((kettova:eq kettova:form kettova:separator)\n"
         "      (kettova:setq kettova:chunk (kettova:+ kettova:chunk 1) kettova:datum 0))\n"
         "     (t (kettova:setq kettova:value (kettova:eval kettova:form))\n"
         "      (kettova:if (kettova:and (kettova:consp kettova:form)"
         " (kettova:member (kettova:car kettova:form) '(defun defmacro))"
         " (kettova:consp (kettova:cdr kettova:form))"
         " (kettova:symbolp (kettova:car (kettova:cdr kettova:form)))"
         " (kettova:fboundp (kettova:car (kettova:cdr kettova:form))))\n"
         "       (kettova:setq kettova:defs (kettova:cons (kettova:list kettova:chunk kettova:datum"
         " (kettova:symbol-function (kettova:car (kettova:cdr kettova:form)))) kettova:defs))))))\n"
         "   (kettova:setq kettova:ok t))\n"
         "  (kettova:end-run))\n"
         " kettova:value)\n";
    return l;
}

void RunAdditions::ReadFrames() {
    // Written by the break handler just before; a trace is cut short by the interpreter
    // already, the bound here only guards against a file that is not what it should be.
    constexpr size_t kMost = size_t(64) << 20;
    auto read = [this](const char* name) {
        std::string text;
        if (FILE* f = std::fopen(PathOf(name).c_str(), "rb")) {
            char buffer[65536];
            size_t n;
            while (text.size() < kMost && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
                text.append(buffer, n);
            }
            std::fclose(f);
        }
        return text;
    };
    mFrames = ScriptFrames(read(kTraceFile), read(kDefsFile));
}

void RunAdditions::Deliver(const RunMarkFilter::Mark& mark) {
    if (mTrackLocations && mark.kind == kWhereMark) {
        ReadFrames();
    }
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
