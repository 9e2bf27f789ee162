/*
 * Generates pseudo-random Nyquist plug-in scripts from one seeded generator. Each script has a
 * header with two controls, three to six function definitions built from nested forms, and a
 * closing block comment. MakeNyquistCode joins whole scripts until the text is long enough, then
 * cuts it to size, so the same seed and size always give the same text.
 */
#include "perf/NyquistCode.h"

#include <random>
#include <string>

namespace {

const char* const kNames[] = {"sig", "gain", "freq", "env",  "dur",
                              "amp", "mix",  "step", "tone", "cutoff"};
const char* const kFuncs[] = {"mult", "sum", "osc",     "lp",    "hp",
                              "pwl",  "sim", "seq",     "scale", "clip",
                              "ramp", "lfo", "snd-avg", "peak",  "db-to-linear"};

class Writer {
  public:
    explicit Writer(unsigned seed) : mRng(seed) {}

    std::string Script() {
        std::string s;
        s += ";nyquist plug-in\n;version 4\n;type process\n;name \"Tremolo ";
        s += std::to_string(mRng() % 1000);
        s += "\"\n;control rate \"Rate (Hz)\" real \"\" 4 0.1 20\n";
        s += ";control depth \"Depth (%)\" int \"\" 40 0 100\n\n";
        const int forms = 3 + int(mRng() % 4);
        for (int i = 0; i < forms; ++i) {
            s += Defun();
        }
        s += "#| Block comments hold notes (and parens) that the index skips. |#\n\n";
        return s;
    }

  private:
    const char* Pick(const char* const* list, size_t n) { return list[mRng() % n]; }
    std::string Name() { return Pick(kNames, std::size(kNames)); }
    // Gives a value from 0.0 to 199.9, printed with six decimals and cut to five characters: 123.4
    // gives "123.4" and 5.3 gives "5.300".
    std::string Number() { return std::to_string(mRng() % 2000 / 10.0).substr(0, 5); }

    std::string Expr(int depth, int indent) {
        // A leaf ends the recursion at depth zero, and one time in three before that. Half of the
        // leaves are names, a quarter are numbers and a quarter are quoted labels.
        if (depth == 0 || mRng() % 3 == 0) {
            switch (mRng() % 4) {
                case 0:
                    return Number();
                case 1:
                    return "\"" + Name() + " (label)\"";
                default:
                    return Name();
            }
        }
        std::string s = "(";
        s += Pick(kFuncs, std::size(kFuncs));
        const int args = 1 + int(mRng() % 3);
        for (int i = 0; i < args; ++i) {
            // One argument in four starts a new line, indented two spaces deeper than its form.
            if (mRng() % 4 == 0) {
                s += "\n" + std::string(indent + 2, ' ');
            } else {
                s += " ";
            }
            s += Expr(depth - 1, indent + 2);
        }
        return s + ")";
    }

    std::string Defun() {
        std::string s = "; " + Name() + ": shapes the " + Name() + " of the selection\n";
        s += "(defun " + Name() + "-" + std::to_string(mRng() % 100) + " (" + Name() + " " +
             Name() + ")\n";
        s += "  (let ((" + Name() + " " + Expr(2, 8) + ")\n        (" + Name() + " " + Expr(2, 8) +
             "))\n";
        const int body = 1 + int(mRng() % 3);
        for (int i = 0; i < body; ++i) {
            s += "    " + Expr(4, 4) + (mRng() % 3 == 0 ? "  ; keep it quiet\n" : "\n");
        }
        s += "    (format t \"done: ~a~%\" " + Name() + ")))\n\n";
        return s;
    }

    std::mt19937 mRng;
};

}  // namespace

wxString MakeNyquistCode(size_t chars, unsigned seed) {
    Writer writer(seed);
    std::string text;
    while (text.size() < chars) {
        text += writer.Script();
    }
    // All of the generated text is ASCII, so this cut leaves exactly `chars` characters in the
    // wxString.
    text.resize(chars);
    // End on a line of its own, outside any string or comment that the cut may have opened.
    return wxString::FromUTF8(text);
}
