// Evaluate: the pure part of trying one piece of a script (Run > Evaluate), with no window.
// Which text is evaluated for a caret or a selection, which top-level forms before it define
// something (and run first, quietly), the copy of the script the run reads, and the Lisp that
// shows the value: printed as the interpreter prints it, but bounded, and a sound described
// and plotted instead of handed to the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "run/ErrorLocator.h"

// The data of the text [from, to) on one level, in order: each pair (with the quote, backquote,
// comma or "#'" before it), string, symbol, number or character, from its first character to
// its end. Blanks and comments are no data. `from` must be where the scan is in code.
std::vector<TextStretch> DataOn(const ParenIndex& index, const GapText& scan, long from, long to);

// The top-level datum the caret is in, or the one that ends right before it (only blanks and
// comments between), or the one it stands right at the start of; else the first one after it
// when only blanks and comments lie before it. `data` are the top-level data (DataOn over the
// whole text). Start -1: none.
TextStretch DatumAtCaret(const std::vector<TextStretch>& data, const ParenIndex& index,
                         const GapText& scan, long caret);

// Whether the top-level form `form` defines something that a later form may use: a defun,
// defmacro, defvar, defparameter or defconstant, a setq, psetq or setf whose places are all
// variables, or a load.
bool IsDefinition(const ParenIndex& index, const GapText& scan, TextStretch form);

struct EvaluationPlan {
    TextStretch target;                    // what is evaluated; start -1: nothing
    std::vector<TextStretch> definitions;  // what runs before it, in order
    std::wstring problem;                  // why nothing is evaluated
};

// The selection [selStart, selEnd) when it is not empty, else the datum at the caret; the
// definitions are the top-level forms that end before the target's top-level datum begins.
// `text` is the editor's text (for the check that a selection reads whole).
EvaluationPlan PlanEvaluation(const ParenIndex& index, const GapText& scan, std::wstring_view text,
                              long selStart, long selEnd, long caret);

// The text the run reads, its separators (RunAdditions::TrackLocations) and the chunks that
// map each form the run reads back to its place in the script: each definition a chunk of its
// own, then the target wrapped in one form, `(FUNCTION (progn (BEFORE) TARGET))`, which calls
// BEFORE before the target runs and hands its value to FUNCTION.
struct EvaluationCopy {
    std::wstring text;
    std::vector<size_t> breaks;
    ChunkPlan plan;
};
EvaluationCopy BuildEvaluationCopy(std::wstring_view script, const EvaluationPlan& plan,
                                   const std::string& function, const std::string& before);

// ---- the Lisp of the value ----
// The prelude of an evaluation: it defines `kettova:evaluated` (the FUNCTION above), which
// prints a mark of kind `valueKind` (made by `markForm`: kind, payload expression) whose
// payload (kettova:shown) is the value as ParseValueMark reads it, draws a sound through s-plot
// as the prelude finds it (the plot part's) and returns "" (a value the host takes for nothing
// to do), and `kettova:spoken`, which ends the quiet of the definitions. The prelude itself
// prints the quiet mark. Each is a Lisp form printing its mark.
std::string EvaluatePrelude(const std::string& quietMark, const std::string& spokenMark,
                            const std::string& valueMark);

// The value mark's payload: "v\tPRINTED" or "s\tCHANNELS RATE SAMPLES CAPPED PEAK\tPRINTED".
struct ShownValue {
    std::string printed;  // as the interpreter prints it, "..." at the end when cut
    bool sound = false;
    int channels = 0;
    double rate = 0;
    double samples = 0;
    bool capped = false;  // the sound is longer than was measured
    double peak = 0;
};
bool ParseValueMark(const std::string& payload, ShownValue* value);

// The value line's text after the mark "=> ": at most `limit` characters of the printed value
// ("..." when cut), and for a sound what it is.
std::wstring ValueLine(const ShownValue& value, size_t limit = 200);

// The longest printed value kept (characters), and the longest sound measured (seconds).
inline constexpr long kValueBudget = 20000;
inline constexpr double kMostSoundSeconds = 120;
