// ErrorLocator: the pure part of telling where a script went wrong, with no window: the line
// and column of a place, the balance check before a run, how Kettova's copy of the script is
// cut into chunks so that the run can say which form it was at, the location mark's payload,
// the definition of a function the script defines, and the lines that name locations.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"

// A stretch [start, end) of the script's text.
struct TextStretch {
    long start = -1;
    long end = -1;
};

// Line and column (from 1) of position `pos` as the GTK text view shows them: "\n", "\r\n", a
// lone "\r" and U+2029 each end a line; a column counts characters.
struct TextPlace {
    long line = 1;
    long column = 1;
};
TextPlace PlaceOf(std::wstring_view text, size_t pos);

// ---- the balance check before a run ----
// What keeps the script from being read whole: a string or block comment never closed, a ')'
// that closes nothing, or a '(' never closed (the outermost one), whichever comes first (an
// open string or comment first: it hides the parens after it). `where` is what to select.
struct Imbalance {
    TextStretch where;  // start -1: the script is balanced
    std::wstring message;
};
// Whether the script reads whole, at once from what the index keeps (no text is looked at).
bool IsBalanced(const ParenIndex& index);
// `index` is up to date with `scan`; `placeOf` gives the line and column of a position (the
// text control's own count, or PlaceOf).
using PlaceFinder = std::function<TextPlace(long pos)>;
Imbalance CheckBalance(const ParenIndex& index, const GapText& scan, const PlaceFinder& placeOf);

// ---- chunks of the copy ----
// The copy the run reads holds a separator symbol at each of `breaks`. The run counts the
// separators it passed (its chunk, from 0) and the forms read since (its datum, from 1). A
// chunk whose stretches between top-level pairs hold only blanks and comments is counted:
// its datums are its pairs, in order. Any other chunk (an atom, a quote, a string at top
// level) is located as a whole. Separators go only around such stretches, where a count of
// pairs would not do: each one costs the reader time.
struct ChunkPlan {
    std::vector<size_t> breaks;
    std::vector<TextStretch> forms;  // all chunks' forms, in order
    struct Chunk {
        size_t first = 0;  // its forms in `forms`
        size_t count = 0;
        bool counted = true;
    };
    std::vector<Chunk> chunks;
    // The index in `forms` of where the run stood; -1 if the plan knows no such place.
    long FormIndex(long chunk, long datum) const;
};
ChunkPlan PlanChunks(const ParenIndex& index, const GapText& scan);

// ---- the location mark: "CHUNK DATUM\tNAME NAME...\tTAIL" ----
struct Where {
    long chunk = 0;
    long datum = 0;
    std::vector<std::string> frames;  // names, when the payload has them
    std::string tail;
};
bool ParseWhere(const std::string& payload, Where* where);

// ---- the frames of an error ----
// A function the script defines that was running at the error, from the interpreter's
// backtrace (`trace`: "Function: #<Closure-NAME: #0x...>" lines, each followed by its
// arguments printed one a line) and the functions the script's top-level definitions made
// (`defs`: "CHUNK DATUM #<Closure-NAME: #0x...>" lines). A frame is the script's when its very
// function is one of those: a local function of the same name, or one a loaded file
// redefined, is not. Frames above Kettova's own handler are not the error's.
struct ScriptFrame {
    std::string name;
    long chunk = -1;  // where the definition is, as the location mark counts
    long datum = -1;
    std::vector<std::string> args;  // as printed; the last one may be cut short
    bool cut = false;               // the trace ended inside this frame's arguments
};
std::vector<ScriptFrame> ScriptFrames(std::string_view trace, std::string_view defs);
// "x = 1, y = \"a\"": the parameters of the lambda list `params` (the text between the
// definition's parens) named with the values passed, each value cut to about `most`
// characters with "...".
std::string NamedArguments(std::string_view params, const ScriptFrame& frame, size_t most = 80);
// The text between the parens of a definition's lambda list ("(defun NAME (x y) ...)").
std::string_view LambdaListOf(std::string_view definition);

// ---- definitions and names ----
// The definition ("(defun NAME" or "(defmacro NAME", any case) of `name` (UTF-8, as the
// interpreter prints it) that was in force when the run stopped in the stretch ending at
// `until`: the last one starting before it, else the first; false if the text has none.
bool FindDefinition(const ParenIndex& index, const GapText& scan, const std::string& name,
                    long until, TextStretch* found);
// A stretch of the text on one short line: blanks run together, the end cut off.
std::wstring OneLineSummary(std::wstring_view text, TextStretch stretch, size_t limit = 50);
// "  at line N: in ..." for the output view.
std::wstring LocationLine(long line, const std::wstring& what);
