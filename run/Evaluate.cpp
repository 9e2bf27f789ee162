/*
 * Plans and builds the evaluation of one form or of a selection. DataOn splits part of the scan
 * into top-level data. DatumAtCaret and PlanEvaluation choose the target and the earlier top-level
 * definitions to run first. BuildEvaluationCopy writes those into a copy with a ChunkPlan, so a
 * location mark maps back to the script. EvaluatePrelude produces the Lisp source that saves the
 * original functions, prints values within a budget and reports the value, and ParseValueMark and
 * ValueLine turn that report into a line of output.
 */
#include "run/Evaluate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "editor/ParenScan.h"
#include "host/text/TextDecoding.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A character that ends a symbol or a number where it stands.
bool EndsAtom(char c) {
    return IsBlank(c) || c == '(' || c == ')' || c == '"' || c == ';' || c == '\'' || c == '`' ||
           c == ',';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Only ASCII letters are raised, so a head written in any case matches the upper-case names in
// IsDefinition.
std::string UpperText(const GapText& scan, TextStretch s) {
    std::string t = scan.Substr(size_t(s.start), size_t(s.end - s.start));
    for (char& c : t) {
        c = Upper(c);
    }
    return t;
}

// Whether `text` reads whole: no string or comment left open, no paren unmatched.
bool ReadsWhole(std::wstring_view text) {
    // A fresh scanner starts in code at offset 0. The text reads whole when the depth returns to
    // 0, no stray close is recorded and the lexer ends in code; the state is read before End is
    // called.
    ParenMap opens, closes, strays;
    ParenScanner scanner;
    scanner.Resume(opens, closes, &strays, 0, ParenScanner::Lex{});
    scanner.Feed(text.data(), text.size());
    const bool whole = scanner.Depth() == 0 && strays.empty() &&
                       scanner.LexState().state == ParenScanner::Lex::State::Code;
    scanner.End();
    return whole;
}

}  // namespace

// Reads the range [from, to) by hand. Blanks, stray ')' and comments are skipped. A quote,
// backquote, comma, ",@", "#'" or "#(" is remembered as a prefix that moves the next datum's start
// back. A '(' takes its pair from the index, and strings and atoms are scanned with their escapes.
// Example: "'(a b) foo" gives [0,6) and [7,10).
std::vector<TextStretch> DataOn(const ParenIndex& index, const GapText& scan, long from, long to) {
    std::vector<TextStretch> data;
    to = std::min(to, long(scan.Length()));
    long prefix = -1;  // where a quote, backquote, comma or "#'" before the next datum began
    const auto push = [&](long start, long end) {
        data.push_back({prefix >= 0 ? prefix : start, std::min(end, to)});
        prefix = -1;
    };
    // Reads at or past `to` give '\0', so the two-character lookaheads never leave the range.
    const auto at = [&](long i) { return i < to ? scan.At(size_t(i)) : '\0'; };
    for (long i = from; i < to;) {
        const char c = at(i);
        if (IsBlank(c) || c == ')') {
            ++i;
        } else if (c == ';') {
            while (i < to && at(i) != '\n') {
                ++i;
            }
        } else if (c == '#' && at(i + 1) == '|') {
            int depth = 1;
            // A nested "#|" raises the depth, so only the matching "|#" ends the comment; an
            // unclosed one runs to `to`.
            for (i += 2; i < to && depth > 0;) {
                if (at(i) == '|' && at(i + 1) == '#') {
                    --depth, i += 2;
                } else if (at(i) == '#' && at(i + 1) == '|') {
                    ++depth, i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == '\'' || c == '`' || c == ',') {
            prefix = prefix >= 0 ? prefix : i;
            i += c == ',' && at(i + 1) == '@' ? 2 : 1;
        } else if (c == '#' && (at(i + 1) == '\'' || at(i + 1) == '(')) {
            // "#'" quotes a function; "#(" begins a vector, whose '(' the pair is.
            prefix = prefix >= 0 ? prefix : i;
            i += at(i + 1) == '\'' ? 2 : 1;
        } else if (c == '(') {
            long close = -1;
            if (index.CloseOf(i, &close) && close < to) {
                push(i, close + 1);
                i = close + 1;
            } else {
                // A '(' that has no close before `to` takes the rest of the range as one datum.
                push(i, to);
                i = to;
            }
        } else if (c == '"') {
            long j = i + 1;
            while (j < to && at(j) != '"') {
                // A backslash skips the next character. A string left open runs to `to`, since
                // push clamps its end.
                j += at(j) == '\\' ? 2 : 1;
            }
            push(i, j + 1);
            i = j + 1;
        } else {
            // A symbol, a number, a character ("#\(" too), with "|...|" and '\' escapes.
            long j = c == '#' && at(i + 1) == '\\' ? i + 3 : i;
            while (j < to) {
                const char d = at(j);
                if (d == '|') {
                    for (++j; j < to && at(j) != '|';) {
                        j += at(j) == '\\' ? 2 : 1;
                    }
                    ++j;
                } else if (d == '\\') {
                    j += 2;
                } else if (EndsAtom(d)) {
                    break;
                } else {
                    ++j;
                }
            }
            push(i, j);
            i = j;
        }
    }
    return data;
}

// Order of preference: a datum strictly containing the caret, then one ending at it, then one
// starting at it, then the last one ending before it, else the first; with no data, an empty
// stretch. Example: with [0,5) and [7,9), carets 5 and 6 give [0,5), and caret 7 gives [7,9).
TextStretch DatumAtCaret(const std::vector<TextStretch>& data, const ParenIndex&, const GapText&,
                         long caret) {
    // Inside one, or right after one, or right at the start of one.
    for (const TextStretch& d : data) {
        if (d.start < caret && caret < d.end) {
            return d;
        }
    }
    for (const TextStretch& d : data) {
        if (d.end == caret) {
            return d;
        }
    }
    // Between two (only blanks and comments, since these are all the data): the one before.
    const TextStretch* before = nullptr;
    for (const TextStretch& d : data) {
        if (d.start == caret) {
            return d;
        }
        if (d.end <= caret) {
            before = &d;
        }
    }
    if (before) {
        return *before;
    }
    return data.empty() ? TextStretch() : data.front();
}

// Reads the form's inner data and compares its upper-cased head with a fixed list of forms that
// define or set names. SETF counts only when every place (the data at odd indexes) begins with
// none of '(', quote, backquote, '#' or '"'. Example: (setf x 1 y 2) checks x and y and passes.
bool IsDefinition(const ParenIndex& index, const GapText& scan, TextStretch form) {
    if (form.start < 0 || form.end - form.start < 2 || scan.At(size_t(form.start)) != '(') {
        return false;
    }
    const std::vector<TextStretch> parts = DataOn(index, scan, form.start + 1, form.end - 1);
    if (parts.empty()) {
        return false;
    }
    const std::string head = UpperText(scan, parts[0]);
    static const char* const defining[] = {"DEFUN",       "DEFMACRO", "DEFVAR", "DEFPARAMETER",
                                           "DEFCONSTANT", "SETQ",     "PSETQ",  "LOAD"};
    for (const char* word : defining) {
        if (head == word) {
            return true;
        }
    }
    if (head != "SETF") {
        return false;
    }
    // Of variables only: (setf (aref a 0) 1) changes data the script built, not a name.
    for (size_t i = 1; i < parts.size(); i += 2) {
        const char first = scan.At(size_t(parts[i].start));
        if (first == '(' || first == '\'' || first == '`' || first == '#' || first == '"') {
            return false;
        }
    }
    return true;
}

// With a real selection, the selection itself is the target, refused when it is all blank or does
// not read whole; without one, the target is the datum at the caret, refused when it is not
// closed. Then every top-level datum ending at or before `before` that IsDefinition accepts is
// collected, in text order.
EvaluationPlan PlanEvaluation(const ParenIndex& index, const GapText& scan, std::wstring_view text,
                              long selStart, long selEnd, long caret) {
    EvaluationPlan plan;
    const std::vector<TextStretch> data = DataOn(index, scan, 0, long(scan.Length()));
    long before = 0;  // definitions end at or before this
    if (selStart >= 0 && selStart < selEnd && size_t(selEnd) <= text.size()) {
        plan.target = {selStart, selEnd};
        if (std::all_of(text.begin() + selStart, text.begin() + selEnd,
                        [](wchar_t c) { return c < 0x80 && IsBlank(char(c)); })) {
            plan.target = TextStretch();
            plan.problem = L"The selection holds nothing to evaluate.";
            return plan;
        }
        if (!ReadsWhole(text.substr(size_t(selStart), size_t(selEnd - selStart)))) {
            plan.target = TextStretch();
            plan.problem =
                L"The selection does not read whole (a paren, a string or a comment is left "
                L"open): select whole forms.";
            return plan;
        }
        before = selStart;
        for (const TextStretch& d : data) {
            if (d.start <= selStart && selStart < d.end) {
                before = d.start;
            }
        }
    } else {
        plan.target = DatumAtCaret(data, index, scan, caret);
        if (plan.target.start < 0) {
            plan.problem = L"There is no form to evaluate.";
            return plan;
        }
        if (!ReadsWhole(text.substr(size_t(plan.target.start),
                                    size_t(plan.target.end - plan.target.start)))) {
            plan.problem = L"The form at the caret is not closed.";
            plan.target = TextStretch();
            return plan;
        }
        before = plan.target.start;
    }
    // data is in text order, so the first datum ending past `before` ends the search.
    for (const TextStretch& d : data) {
        if (d.end > before) {
            break;
        }
        if (IsDefinition(index, scan, d)) {
            plan.definitions.push_back(d);
        }
    }
    return plan;
}

// Each definition becomes a counted chunk of one form, followed by '\n' and a break at the copy's
// current length. The target becomes the last, uncounted chunk, written as "(FUNCTION (progn
// (BEFORE)\nTARGET\n))\n". Breaks here are positions in the copy's text, and since each chunk
// holds one form, a mark's chunk number alone picks the form.
EvaluationCopy BuildEvaluationCopy(std::wstring_view script, const EvaluationPlan& plan,
                                   const std::string& function, const std::string& before) {
    EvaluationCopy copy;
    for (const TextStretch& d : plan.definitions) {
        ChunkPlan::Chunk chunk;
        chunk.first = copy.plan.forms.size();
        chunk.count = 1;
        copy.plan.forms.push_back(d);
        copy.plan.chunks.push_back(chunk);
        copy.text.append(script.substr(size_t(d.start), size_t(d.end - d.start)));
        copy.text += L'\n';
        copy.breaks.push_back(copy.text.size());
    }
    // The target goes in whole, on lines of its own: a comment on its last line ends there.
    ChunkPlan::Chunk chunk;
    chunk.first = copy.plan.forms.size();
    chunk.count = 1;
    chunk.counted = false;
    copy.plan.forms.push_back(plan.target);
    copy.plan.chunks.push_back(chunk);
    copy.text += L"(" + std::wstring(function.begin(), function.end()) + L" (progn (" +
                 std::wstring(before.begin(), before.end()) + L")\n";
    copy.text.append(
        script.substr(size_t(plan.target.start), size_t(plan.target.end - plan.target.start)));
    copy.text += L"\n))\n";
    copy.plan.breaks = copy.breaks;
    return copy;
}

// Builds Lisp source that saves the listed functions' definitions for the restore function and
// defines a printer bounded by kValueBudget characters and a depth of 40. It also defines the
// value reporter, which writes "s\t..." for sounds or "v\t" for other values, then the printed
// value, then valueMark. The three marks are spliced in as given.
std::string EvaluatePrelude(const std::string& quietMark, const std::string& spokenMark,
                            const std::string& valueMark) {
    char most[32];
    // The seconds cap is printed with %g and spliced in as the multiplier that turns it into a
    // per-channel sample cap at each channel's rate.
    std::snprintf(most, sizeof most, "%g", kMostSoundSeconds);
    std::string l;
    // What the value's printer and the plot call, as the prelude finds them: the script's own
    // definitions of these names are set aside once its value is known (the run ends then).
    l += "(setq kettova:originals nil kettova:car (symbol-function 'car)"
         " kettova:cdr (symbol-function 'cdr) kettova:value-plot (symbol-function 's-plot))\n"
         "(dolist (f '(car cdr cons consp null not arrayp stringp soundp length subseq format"
         " princ vector aref list > < <= >= = - + * / 1+ min max round float truncate abs"
         " snd-srate snd-length snd-max snd-t0 snd-samples force-srate open close equal apply"
         " soundfilename make-string-output-stream get-output-stream-string funcall errset"
         " loop dotimes dolist cond if when unless let let* and or progn prog1 prog* progv"
         " return setq setf catch throw unwind-protect defun))\n"
         " (if (fboundp f) (setq kettova:originals (cons (cons f (symbol-function f))"
         " kettova:originals))))\n";
    l += "(defun kettova:restore () (dolist (p kettova:originals)"
         " (setf (symbol-function (funcall kettova:car p)) (funcall kettova:cdr p))))\n";
    l += "(defun kettova:spoken () " + spokenMark + " nil)\n";
    // The printer: as the interpreter prints, within a budget of characters and of depth (the
    // interpreter's stack is short), so that a circular or huge value costs what a short one
    // costs.
    l += R"lisp((defun kettova:put (s)
 (cond ((<= kettova:budget 0) (if (> (length s) 0) (setq kettova:cut t)))
       (t (if (> (length s) kettova:budget) (setq s (subseq s 0 kettova:budget) kettova:cut t))
          (setq kettova:budget (- kettova:budget (length s)))
          (princ s kettova:printed))))
(defun kettova:pr (x depth)
 (cond ((<= kettova:budget 0) (setq kettova:cut t))
       ((> depth 40) (kettova:put "...") (setq kettova:cut t))
       ((consp x)
        (kettova:put "(")
        (kettova:pr (car x) (1+ depth))
        (setq x (cdr x))
        (loop
         (cond ((null x) (return))
               ((<= kettova:budget 0) (setq kettova:cut t) (return))
               ((consp x) (kettova:put " ") (kettova:pr (car x) (1+ depth)) (setq x (cdr x)))
               (t (kettova:put " . ") (kettova:pr x (1+ depth)) (return))))
        (kettova:put ")"))
       ((arrayp x)
        (kettova:put "#(")
        (dotimes (i (length x))
         (if (<= kettova:budget 0) (return))
         (if (> i 0) (kettova:put " "))
         (kettova:pr (aref x i) (1+ depth)))
        (kettova:put ")"))
       ((and (stringp x) (> (length x) kettova:budget))
        (kettova:put (format nil "~s" (subseq x 0 kettova:budget)))
        (setq kettova:cut t))
       (t (kettova:put (format nil "~s" x)))))
(defun kettova:print-bounded (x)
 (setq kettova:printed (make-string-output-stream) kettova:cut nil kettova:budget )lisp" +
         std::to_string(kValueBudget) + R"lisp()
 (kettova:pr x 0)
 (if kettova:cut (princ "..." kettova:printed))
 (get-output-stream-string kettova:printed))
(defun kettova:channels (v)
 (cond ((soundp v) (vector v))
       ((and (arrayp v) (> (length v) 0))
        (let ((all t))
         (dotimes (i (length v)) (if (not (soundp (aref v i))) (setq all nil)))
         (if all v nil)))
       (t nil)))
(defun kettova:evaluated (v)
 (kettova:restore)
 (let ((chans (kettova:channels v)) (o (make-string-output-stream)) (most 0.0) (peak 0.0)
       (capped nil) (s nil) (n 0) (cap 0))
  (cond (chans
         (dotimes (i (length chans))
          (setq s (aref chans i) cap (round (* )lisp" +
         std::string(most) + R"lisp( (snd-srate s))) n (snd-length s cap))
          (if (>= n cap) (setq capped t))
          (setq most (max most (/ (float n) (snd-srate s))) peak (max peak (snd-max s cap))))
         )lisp" +
         quietMark +
         R"lisp(
         (dotimes (i (length chans))
          (setq s (aref chans i) n (/ (float (snd-length s cap)) (snd-srate s)))
          (if (> n 0) (errset (funcall kettova:value-plot s n) nil)))
         )lisp" +
         spokenMark +
         R"lisp(
         (format o "s~a~a ~a ~a ~a ~a~a" (code-char 9) (length chans) (snd-srate (aref chans 0))
                 most (if capped 1 0) peak (code-char 9)))
        (t (format o "v~a" (code-char 9))))
  (princ (kettova:print-bounded v) o)
  (setq kettova:shown (get-output-stream-string o))
  )lisp" +
         valueMark +
         R"lisp(
  ""))
)lisp";
    // The quiet mark is also the prelude's last form.
    l += quietMark + "\n";
    return l;
}

// Reads what the reporter formats: "v\tTEXT" is a plain value, and "s\tCH RATE SECONDS CAPPED
// PEAK\tTEXT" is a sound. Example: "s\t2 44100 1.5 0 0.8\tX" gives 2 channels at 44100, 66150
// samples, not capped, peak 0.8. The value is reset first, so a failure leaves its defaults.
bool ParseValueMark(const std::string& payload, ShownValue* value) {
    *value = ShownValue();
    if (payload.size() < 2 || payload[1] != '\t') {
        return false;
    }
    if (payload[0] == 'v') {
        value->printed = payload.substr(2);
        return true;
    }
    if (payload[0] != 's') {
        return false;
    }
    const size_t tab = payload.find('\t', 2);
    if (tab == std::string::npos) {
        return false;
    }
    std::istringstream fields(payload.substr(2, tab - 2));
    int capped = 0;
    if (!(fields >> value->channels >> value->rate >> value->samples >> capped >> value->peak)) {
        return false;
    }
    // Sent in seconds; kept as samples at the first channel's rate.
    value->samples *= value->rate;
    value->sound = true;
    value->capped = capped != 0;
    value->printed = payload.substr(tab + 1);
    return true;
}

// Decodes the printed value from UTF-8, cuts it to limit characters plus "...", and for a sound
// adds channels, rate, duration and peak. The example above gives " (stereo, 44100 Hz, 1.500 s,
// peak 0.8)". A capped sound puts "more than" before its seconds, and a rate of 0 shows 0 s.
std::wstring ValueLine(const ShownValue& value, size_t limit) {
    std::wstring printed;
    DecodeUtf8(value.printed.data(), value.printed.size(), printed);
    if (printed.size() > limit) {
        printed = printed.substr(0, limit) + L"...";
    }
    if (!value.sound) {
        return printed;
    }
    wchar_t buf[200];
    const double seconds = value.rate > 0 ? value.samples / value.rate : 0;
    std::swprintf(buf, sizeof buf / sizeof buf[0], L" (%ls, %g Hz, %ls%.3f s, peak %g)",
                  value.channels == 1   ? L"mono"
                  : value.channels == 2 ? L"stereo"
                                        : (std::to_wstring(value.channels) + L" channels").c_str(),
                  value.rate, value.capped ? L"more than " : L"", seconds, value.peak);
    return printed + buf;
}
