// Signature: a Lisp call template as the manual, the word list or a script's own defun gives it
// ("(osc pitch [duration table phase])"), cut into its parameters, and which parameter the
// argument at a caret fills. Needs no display.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Where a caret stands among the arguments of a call, as the call at the caret reads it.
struct ArgumentPlace {
    // The argument the caret is at: 0 for the first after the name; kOnName on the name itself,
    // kUnknown when the call was too long to count.
    int index = kOnName;
    static constexpr int kOnName = -1;
    static constexpr int kUnknown = -2;
    // The arguments before the caret that are keywords (":rate"), by index, lower case and
    // without the colon.
    std::vector<std::pair<int, std::string>> keywords;
    // The caret's own argument up to the caret, when the caret is in or at the end of an atom.
    std::string current;
};

class Signature {
  public:
    struct Param {
        enum class Kind { Required, Optional, Rest, Keyword };
        Kind kind = Kind::Required;
        // The parameter in Text(), without the brackets around it (a keyword with its value).
        size_t begin = 0;
        size_t end = 0;
        // What the hint names it: "duration", ":format", "(binding...)".
        std::string name;
        // For keyword parameters: the keyword, lower case and without the colon.
        std::string keyword;
    };

    Signature() = default;
    // A template as the manual and the word list write it: a name and its parameters in one
    // pair of parens; "[...]" optional, "x..." or "... " repeated, ":key value" keywords, and
    // the lambda-list words "&optional", "&rest", "&key", "&aux" of a defun. Whitespace is
    // folded to single spaces. Text that is no template gives an empty signature.
    static Signature Parse(const std::string& text);

    bool Empty() const { return mText.empty(); }
    const std::string& Text() const { return mText; }
    // The name as the template writes it.
    const std::string& Name() const { return mName; }
    const std::vector<Param>& Params() const { return mParams; }

    // The parameter that the argument at `place` fills; -1 for none (the caret on the name, an
    // argument past the last parameter, a keyword the signature lacks, a count not known).
    int ParamFor(const ArgumentPlace& place) const;

  private:
    std::string mText;
    std::string mName;
    std::vector<Param> mParams;
    // The positional parameters (indexes into mParams) in order, and the stretch of them that
    // repeats ([mRepeatFrom, mRepeatTo) in mPositional; empty if none).
    std::vector<int> mPositional;
    size_t mRepeatFrom = 0;
    size_t mRepeatTo = 0;
};
