#include "editor/LispIndent.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <memory>

// The algorithm is Emacs 28's, function by function: calculate-lisp-indent (lisp-mode.el) finds
// the "normal" column from the innermost list, common-lisp-indent-function (cl-indent.el) looks
// up to three lists out for a form with an indentation method and interprets it
// (lisp-indent-259). Where this reads the text it reads it as the interpreter's reader does,
// through the paren scan's states, where Emacs uses its syntax table: the two agree on
// strings, comments, escapes and "#\(" (Emacs takes a |...| symbol for a string: any state of
// the scan other than code, comment and string, as inside a |...| symbol, is read as the inside
// of an atom, and a line starting there is left alone), and differ only where Emacs parses a
// line again from its start without knowing that it starts inside a string.
//
// Region reindents (Tab on several lines, Reindent All) follow indent-region to the letter,
// down to its reuse of a depth's last whole-number indentation for the next lines at that
// depth (lisp-indent-calc-next; real code, as Nyquist's own statistics.lsp, depends on it);
// one line (Tab, Enter) follows lisp-indent-line, worked out afresh.

namespace {

using State = ParenScanner::Lex::State;

// What the scan's state says about the character it is about to read.
enum class Cls { Code, Hash, Comment, String, Token };

Cls ClassOf(State s) {
    switch (s) {
        case State::Code:
            return Cls::Code;
        case State::Hash:
            return Cls::Hash;
        case State::LineComment:
        case State::BlockComment:
            return Cls::Comment;
        case State::String:
        case State::StringEscaped:
            return Cls::String;
        default:
            // After a '\' in code, or inside a |...| symbol: part of an atom.
            return Cls::Token;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Emacs's whitespace in lisp-mode (the newline is a comment end there, not whitespace).
bool IsSyntaxBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Characters that end an atom in code (besides line breaks and the comment and string starts).
bool EndsAtom(char c) {
    return IsSyntaxBlank(c) || IsLineBreak(c) || c == '\v' || c == '(' || c == ')' || c == '"' ||
           c == ';' || c == '\'' || c == '`' || c == ',';
}

// Expression prefixes (Emacs's class "'" and '@'): quote, backquote, comma, '#'.
bool IsPrefix(char c) {
    return c == '\'' || c == '`' || c == ',' || c == '#' || c == '@';
}

// Emacs's word and symbol constituents in lisp-mode: what may start a function's name.
bool IsSymbolChar(char c) {
    return !(IsSyntaxBlank(c) || IsLineBreak(c) || c == '\v' || c == '(' || c == ')' || c == '"' ||
             c == ';' || c == '\'' || c == '`' || c == ',' || c == '#' || c == '\\' || c == '|' ||
             c == 0);
}

// Word constituents: letters, digits and (as the scan reads them) any non-ASCII character.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
}

long Advance(long col, char c) {
    return c == '\t' ? (col / 8 + 1) * 8 : col + 1;
}

// ---- indentation methods, as cl-indent.el writes them -------------------------------------

struct Method {
    enum class Kind { Nil, Int, Sym, List } kind = Kind::Nil;
    long number = 0;
    std::string symbol;  // &lambda, &rest, &body, &whole, or a function's name
    std::vector<Method> items;
};

Method ParseMethod(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    Method m;
    if (!s.empty() && s.front() == '(') {
        s.remove_prefix(1);
        m.kind = Method::Kind::List;
        for (;;) {
            while (!s.empty() && s.front() == ' ') {
                s.remove_prefix(1);
            }
            if (s.empty() || s.front() == ')') {
                break;
            }
            m.items.push_back(ParseMethod(s));
        }
        if (!s.empty()) {
            s.remove_prefix(1);
        }
        return m;
    }
    size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '(' && s[n] != ')') {
        ++n;
    }
    const std::string word(s.substr(0, n));
    s.remove_prefix(n);
    if (word == "nil") {
        m.kind = Method::Kind::Nil;
    } else if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
        m.kind = Method::Kind::Int;
        m.number = std::stol(word);
    } else {
        m.kind = Method::Kind::Sym;
        m.symbol = word;
    }
    return m;
}

Method Parse(std::string_view s) {
    return ParseMethod(s);
}

// The forms with a method of their own. From cl-indent.el as Emacs 28 ships it (the aliases
// written out), with:
// - `while` (1) and `autoload` (defun): the methods Emacs gives them through their Emacs Lisp
//   `lisp-indent-function`, which common-lisp-indent-function takes when a form has no
//   method of its own; both are Nyquist functions (misc.lsp defines `while` as a macro).
// - `seqrep` and `simrep`: Nyquist's loops, `(seqrep (var count) behavior)`, have dotimes's
//   shape, so they get dotimes's method: the loop control indented by 4, the behavior by 2.
//   Nyquist's other forms (seq, sim, at, stretch, loud, ...) take expressions as a call takes
//   its arguments, and are indented as calls, as Emacs indents them.
const std::map<std::string, Method>& Methods() {
    static const std::map<std::string, Method> table = [] {
        const char* const kCase = "(4 &rest (&whole 2 &rest 1))";
        const char* const kDefun = "(4 &lambda &body)";
        const char* const kDefvar = "(4 2 2)";
        const char* const kDefclass = "(6 4 (&whole 2 &rest 1) (&whole 2 &rest 1))";
        const char* const kDolist = "((&whole 4 2 1) &body)";
        const char* const kFlet = "((&whole 4 &rest (&whole 1 &lambda &body)) &body)";
        const char* const kLet = "((&whole 4 &rest (&whole 1 1 2)) &body)";
        const char* const kMvb = "((&whole 6 &rest 1) 4 &body)";
        const char* const kHandlerCase = "(4 &rest (&whole 2 &lambda &body))";
        const char* const kProg = "(&lambda &rest lisp-indent-tagbody)";
        const std::pair<const char*, const char*> written[] = {
            {"block", "1"},
            {"case", kCase},
            {"ccase", kCase},
            {"ecase", kCase},
            {"typecase", kCase},
            {"etypecase", kCase},
            {"ctypecase", kCase},
            {"catch", "1"},
            {"cond", "(&rest (&whole 2 &rest 1))"},
            {"defvar", kDefvar},
            {"defclass", kDefclass},
            {"defconstant", kDefvar},
            {"defcustom", "(4 2 2 2)"},
            {"defparameter", kDefvar},
            {"defconst", "(4 2 2 2)"},
            {"define-condition", kDefclass},
            {"define-modify-macro", kDefun},
            {"defsetf", "(4 &lambda 4 &body)"},
            {"defun", kDefun},
            {"defgeneric", kDefun},
            {"define-setf-method", kDefun},
            {"define-setf-expander", kDefun},
            {"defmacro", kDefun},
            {"defsubst", kDefun},
            {"deftype", kDefun},
            {"defmethod", "lisp-indent-defmethod"},
            {"defpackage", "(4 2)"},
            {"defstruct", "((&whole 4 &rest (&whole 2 &rest 1)) &rest (&whole 2 &rest 1))"},
            {"destructuring-bind", kMvb},
            {"do", "lisp-indent-do"},
            {"do*", "lisp-indent-do"},
            {"dolist", kDolist},
            {"dotimes", kDolist},
            {"eval-when", "1"},
            {"flet", kFlet},
            {"labels", kFlet},
            {"macrolet", kFlet},
            {"generic-flet", kFlet},
            {"generic-labels", kFlet},
            {"handler-case", kHandlerCase},
            {"restart-case", kHandlerCase},
            {"if", "(&rest nil)"},
            {"lambda", "(&lambda &rest lisp-indent-function-lambda-hack)"},
            {"let", kLet},
            {"let*", kLet},
            {"compiler-let", kLet},
            {"handler-bind", kLet},
            {"restart-bind", kLet},
            {"symbol-macrolet", kLet},
            {"locally", "1"},
            {":method", "(&lambda &body)"},
            {"multiple-value-bind", kMvb},
            {"multiple-value-call", "(4 &body)"},
            {"multiple-value-prog1", "1"},
            {"multiple-value-setq", "(4 2)"},
            {"multiple-value-setf", "(4 2)"},
            {"pprint-logical-block", "(4 2)"},
            {"print-unreadable-object", "((&whole 4 1 &rest 1) &body)"},
            {"prog", kProg},
            {"prog*", kProg},
            {"prog1", "1"},
            {"prog2", "2"},
            {"progn", "0"},
            {"progv", "(4 4 &body)"},
            {"return", "0"},
            {"return-from", "(nil &body)"},
            {"tagbody", "lisp-indent-tagbody"},
            {"throw", "1"},
            {"unless", "1"},
            {"unwind-protect", "(5 &body)"},
            {"when", "1"},
            {"with-accessors", kMvb},
            {"with-condition-restarts", kMvb},
            {"with-slots", kMvb},
            {"with-compilation-unit", "(&lambda &body)"},
            {"with-output-to-string", "(4 2)"},
            {"with-standard-io-syntax", "(2)"},
            // Emacs Lisp's own methods for these (see above).
            {"while", "1"},
            {"autoload", kDefun},
            // Nyquist's loops (see above).
            {"seqrep", kDolist},
            {"simrep", kDolist},
        };
        std::map<std::string, Method> t;
        for (const auto& [name, text] : written) {
            t[name] = Parse(text);
        }
        return t;
    }();
    return table;
}

const Method& DefunMethod() {
    static const Method m = Parse("(4 &lambda &body)");
    return m;
}

const Method* FindMethod(std::string name) {
    const auto& table = Methods();
    auto it = table.find(name);
    if (it == table.end()) {
        // A package prefix ("pkg:name", "pkg::name") is stripped, as Emacs does for names it
        // does not know.
        const size_t colon = name.find(':');
        if (colon != std::string::npos && colon + 1 < name.size() && name[colon + 1] != ':') {
            it = table.find(name.substr(colon + 1));
        } else if (colon != std::string::npos && colon + 2 < name.size()) {
            it = table.find(name.substr(colon + 2));
        }
    }
    return it == table.end() ? nullptr : &it->second;
}

// An indentation: a column, or none (Emacs's nil). `list`: Emacs's (COLUMN START) form, which
// the next line at the same depth may not reuse.
struct Indent {
    long column = -1;
    bool list = false;
    bool Some() const { return column >= 0; }
};

const Method& LambdaBodyMethod() {
    static const Method m = Parse("(&lambda &body)");
    return m;
}

// A method's list from position `at` on (Emacs walks it with cdr).
struct MethodTail {
    const std::vector<Method>* items = nullptr;
    size_t at = 0;
    bool Empty() const { return !items || at >= items->size(); }
    const Method* Front() const { return Empty() ? nullptr : &(*items)[at]; }
    MethodTail Rest() const { return {items, at + 1}; }
};

// ---- the forward pass ----------------------------------------------------------------------

struct Line {
    size_t start;
    size_t blanksEnd;  // the first character after its leading blanks
    long indent;       // its new indentation; -1 where it keeps its own
    // The column of the first expression that starts on the line (with its prefix
    // characters); -1 if none does.
    long firstSexpCol = -1;
};

// One element of a list as far as indentation cares.
struct Element {
    size_t pos = 0;      // its first character after any prefix ('quote', #', ...)
    long col = 0;        // the column there
    long prefixCol = 0;  // the column of its first prefix character (or of itself)
    size_t prefixPos = 0;
    size_t line = 0;
    bool isList = false;
    bool symbolStart = false;  // starts with a word or symbol character
    bool leadsLine = false;    // nothing but blanks before it on its line
};

struct Frame {
    Element self;  // the list as an element of the list around it
    size_t open = 0;
    long openCol = 0;
    bool blankAfterOpen = false;
    char before1 = 0, before2 = 0;  // the characters just before the '('
    int count = 0;                  // complete elements so far
    bool hasFirst = false;
    Element first;
    std::string name;  // lower case, if the first element is a symbol
    bool nameOpen = false;
    bool hasSecond = false;
    Element second;
    bool hasLast = false;
    Element last;  // the last complete element
    bool hasLead = false;
    Element lead;  // the last complete element that starts its line
    bool leadColon = false;
    int qualifiers = 0;  // symbols after a defmethod's name
    bool qualifiersDone = false;
};

class Pass {
  public:
    Pass(const GapText& text, const ParenIndex& index) : mText(text), mIndex(index) {}

    // Reads from `anchor` (a line start, the scan at `lex` there) and indents the lines that
    // start in [first, last]; with `virtualAt` != npos, stops at that position instead and
    // returns the indentation of a line starting there.
    long Run(size_t anchor, const ParenScanner::Lex& lex, size_t first, size_t last,
             size_t virtualAt, bool region, std::vector<IndentChange>* out);

  private:
    char At(size_t pos) const { return pos < mText.Length() ? mText.At(pos) : 0; }
    size_t BlanksEnd(size_t pos) const {
        while (pos < mText.Length() && IsBlank(mText.At(pos))) {
            ++pos;
        }
        return pos;
    }
    Frame* Top() { return mFrames.empty() ? nullptr : &mFrames.back(); }
    // The column of `pos`, on a line already read.
    long ColumnOf(size_t pos) const;

    Element StartElement(size_t pos, long col, char c, bool isList);
    void EndElement(const Element& e);
    // One character read in code (`c` at `pos`, in column `col`).
    void Code(size_t pos, long col, char c, State after);
    void SetPrefix(size_t pos, long col);

    // The indentation of line `line` (the line being read starts there; its blanks end at
    // `blanksEnd`).
    Indent Compute(size_t line, size_t blanksEnd);
    Indent CommonLisp(size_t line, size_t blanksEnd, Indent normal);
    Indent Method259(const Method& method, const std::vector<int>& path, size_t level, long sexpCol,
                     Indent normal, size_t line, size_t blanksEnd);
    Indent CallNamed(const std::string& fn, const std::vector<int>& path, size_t level,
                     long sexpCol, Indent normal, size_t line, size_t blanksEnd);
    Indent Tagbody(const std::vector<int>& path, long sexpCol, Indent normal, size_t blanksEnd,
                   long bodyIndent);
    long LambdaList(size_t line, size_t blanksEnd, long sexpCol);
    bool ExtendedLoop(const Frame& f) const;

    const GapText& mText;
    const ParenIndex& mIndex;
    std::vector<Line> mLines;
    std::vector<Frame> mFrames;

    // The atom or string being read, at the innermost list's level.
    bool mInElement = false;
    Element mElement;
    // Prefix characters read just before the next element: where they start.
    bool mPrefix = false;
    size_t mPrefixPos = 0;
    long mPrefixCol = 0;
    bool mPrefixLeads = false;
    // Whether anything but blanks came before on the line being read.
    bool mLineHasContent = false;
    // The '#' just read in code, whose next character decides what it was.
    bool mHashPending = false;
    bool mHashSetPrefix = false;
};

long Pass::ColumnOf(size_t pos) const {
    // The line holding `pos`: the last one starting at or before it.
    auto it = std::upper_bound(mLines.begin(), mLines.end(), pos,
                               [](size_t p, const Line& l) { return p < l.start; });
    if (it == mLines.begin()) {
        return 0;
    }
    const Line& line = *(it - 1);
    long col = 0;
    size_t from = line.start;
    if (line.indent >= 0 && pos >= line.blanksEnd) {
        col = line.indent;
        from = line.blanksEnd;
    }
    for (size_t p = from; p < pos; ++p) {
        col = Advance(col, mText.At(p));
    }
    return col;
}

Element Pass::StartElement(size_t pos, long col, char c, bool isList) {
    Element e;
    e.pos = pos;
    e.col = col;
    e.prefixPos = mPrefix ? mPrefixPos : pos;
    e.prefixCol = mPrefix ? mPrefixCol : col;
    e.leadsLine = mPrefix ? mPrefixLeads : !mLineHasContent;
    e.line = mLines.size() - 1;
    e.isList = isList;
    e.symbolStart = !isList && IsSymbolChar(c);
    mPrefix = false;
    Line& line = mLines.back();
    if (line.firstSexpCol < 0) {
        line.firstSexpCol = e.prefixCol;
    }
    if (Frame* f = Top()) {
        if (!f->hasFirst) {
            f->hasFirst = true;
            f->first = e;
            f->nameOpen = e.symbolStart;
            if (e.symbolStart) {
                f->name.assign(1, char(std::tolower(static_cast<unsigned char>(c))));
            }
        } else if (!f->hasSecond) {
            f->hasSecond = true;
            f->second = e;
        }
        if (f->count >= 2 && !f->qualifiersDone) {
            if (e.symbolStart) {
                ++f->qualifiers;
            } else {
                f->qualifiersDone = true;
            }
        }
    }
    if (!isList) {
        mInElement = true;
        mElement = e;
    }
    return e;
}

void Pass::EndElement(const Element& e) {
    Frame* f = Top();
    if (!f) {
        return;
    }
    f->nameOpen = false;
    ++f->count;
    f->hasLast = true;
    f->last = e;
    if (e.leadsLine) {
        f->hasLead = true;
        f->lead = e;
        f->leadColon = At(e.prefixPos) == ':';
    }
}

void Pass::SetPrefix(size_t pos, long col) {
    if (!mPrefix) {
        mPrefix = true;
        mPrefixPos = pos;
        mPrefixCol = col;
        mPrefixLeads = !mLineHasContent;
    }
}

void Pass::Code(size_t pos, long col, char c, State after) {
    auto endAtom = [this] {
        if (mInElement) {
            mInElement = false;
            EndElement(mElement);
        }
    };
    if (IsSyntaxBlank(c) || IsLineBreak(c) || c == '\v') {
        endAtom();
        mPrefix = false;
        return;
    }
    if (c == '(') {
        endAtom();
        Frame f;
        f.self = StartElement(pos, col, c, true);
        f.open = pos;
        f.openCol = col;
        f.before1 = pos >= 1 ? At(pos - 1) : 0;
        f.before2 = pos >= 2 ? At(pos - 2) : 0;
        f.blankAfterOpen = IsSyntaxBlank(At(pos + 1));
        mFrames.push_back(std::move(f));
    } else if (c == ')') {
        endAtom();
        mPrefix = false;
        if (!mFrames.empty()) {
            const Element self = mFrames.back().self;
            mFrames.pop_back();
            EndElement(self);
        }
    } else if (c == '"') {
        endAtom();
        StartElement(pos, col, c, false);
    } else if (c == ';') {
        endAtom();
        mPrefix = false;
    } else if (c == '#' && after == State::Hash) {
        // A prefix, unless the next character makes it a comment's opener.
        mHashPending = true;
        mHashSetPrefix = false;
        if (mInElement) {
            Frame* f = Top();
            if (f && f->nameOpen) {
                f->name += c;
            }
        } else if (!mPrefix) {
            SetPrefix(pos, col);
            mHashSetPrefix = true;
        }
    } else if (c == '\'' || c == '`' || c == ',') {
        endAtom();
        SetPrefix(pos, col);
    } else if (c == '@' && !mInElement) {
        SetPrefix(pos, col);
    } else if (!mInElement) {
        StartElement(pos, col, c, false);
    } else {
        Frame* f = Top();
        if (f && f->nameOpen) {
            f->name += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    mLineHasContent = true;
}

long Pass::Run(size_t anchor, const ParenScanner::Lex& lex, size_t first, size_t last,
               size_t virtualAt, bool region, std::vector<IndentChange>* out) {
    ParenScanner scanner;
    ParenMap opens, closes;
    scanner.Resume(opens, closes, nullptr, int64_t(anchor), lex);
    const size_t length = mText.Length();
    long col = 0;
    long result = -1;
    // Emacs's indent-region keeps the last whole-number indentation of each depth and gives
    // it to the next lines at that depth without working them out (lisp-indent-calc-next).
    std::vector<Indent> cache;
    bool firstDone = false;
    size_t prevDepth = 0;
    for (size_t pos = anchor;; ++pos) {
        const bool lineStart = pos == anchor || mText.At(pos - 1) == '\n' ||
                               (mText.At(pos - 1) == '\r' && At(pos) != '\n');
        const Cls cls = ClassOf(scanner.LexState().state);
        const bool open = cls == Cls::String || cls == Cls::Token ||
                          scanner.LexState().state == State::BlockComment;
        if (pos == virtualAt) {
            if (mLines.empty()) {
                mLines.push_back({pos, pos, -1});
            }
            if (open) {
                return -1;
            }
            if (mInElement) {
                mInElement = false;
                EndElement(mElement);
            }
            mPrefix = false;
            mLines.push_back({pos, BlanksEnd(pos), -1});
            const Indent ind = Compute(mLines.size() - 1, mLines.back().blanksEnd);
            return ind.Some() ? ind.column : 0;
        }
        if (pos >= length && !(lineStart && pos >= first && pos <= last)) {
            break;
        }
        if (lineStart) {
            if (pos > last) {
                break;
            }
            mLines.push_back({pos, BlanksEnd(pos), -1});
            col = 0;
            mLineHasContent = false;
            mPrefix = false;
            Line& line = mLines.back();
            // Emacs skips the lines that start inside a string (a |...| symbol is one to it).
            if (pos >= first && cls != Cls::String && cls != Cls::Token) {
                const size_t depth = mFrames.size();
                Indent ind;
                if (!region || !firstDone) {
                    ind = Compute(mLines.size() - 1, line.blanksEnd);
                    cache.assign(depth + 1, Indent{});
                } else {
                    if (depth < prevDepth) {
                        cache.resize(std::max<size_t>(1, cache.size() - (prevDepth - depth)));
                    } else {
                        cache.resize(cache.size() + (depth - prevDepth));
                    }
                    if (cache.back().Some()) {
                        ind = cache.back();
                    } else {
                        ind = Compute(mLines.size() - 1, line.blanksEnd);
                        if (ind.Some() && !ind.list) {
                            cache.back() = ind;
                        }
                    }
                }
                firstDone = true;
                prevDepth = depth;
                const char c0 = At(line.blanksEnd);
                const bool empty = line.blanksEnd == pos && (IsLineBreak(c0) || c0 == 0);
                const bool tripleComment =
                    c0 == ';' && At(line.blanksEnd + 1) == ';' && At(line.blanksEnd + 2) == ';';
                const bool keep = open || tripleComment || (region && empty);
                if (!keep) {
                    const long column = ind.Some() ? ind.column : 0;
                    line.indent = column;
                    result = column;
                    bool same = line.blanksEnd - pos == size_t(column);
                    for (size_t p = pos; same && p < line.blanksEnd; ++p) {
                        same = mText.At(p) == ' ';
                    }
                    if (!same && out) {
                        out->push_back({pos, line.blanksEnd - pos, column});
                    }
                } else {
                    result = -1;
                }
            }
        }
        if (pos >= length) {
            break;  // an empty last line, just indented
        }
        const Line& line = mLines.back();
        if (line.indent >= 0 && pos == line.blanksEnd) {
            col = line.indent;
        }
        const char c = mText.At(pos);
        const State before = scanner.LexState().state;
        scanner.Feed(&c, 1);
        const State after = scanner.LexState().state;
        Cls cb = ClassOf(before);
        if (mHashPending) {
            mHashPending = false;
            if (before == State::Hash && after == State::BlockComment) {
                // The '#' opened a comment: no prefix, and the atom it followed has ended.
                if (mHashSetPrefix) {
                    mPrefix = false;
                }
                if (mInElement) {
                    mInElement = false;
                    EndElement(mElement);
                }
                cb = Cls::Comment;
            } else {
                cb = Cls::Code;
            }
        }
        switch (cb) {
            case Cls::Code:
            case Cls::Hash:
                Code(pos, col, c, after);
                break;
            case Cls::String:
                if (after == State::Code && mInElement) {
                    mInElement = false;
                    EndElement(mElement);
                }
                mLineHasContent = true;
                break;
            case Cls::Comment:
            case Cls::Token:
                if (!IsBlank(c) && !IsLineBreak(c)) {
                    mLineHasContent = true;
                }
                break;
        }
        if (!(line.indent >= 0 && pos < line.blanksEnd)) {
            col = Advance(col, c);
        }
    }
    return result;
}

// ---- calculate-lisp-indent ------------------------------------------------------------------

Indent Pass::Compute(size_t line, size_t blanksEnd) {
    if (mFrames.empty()) {
        return {0, false};
    }
    const Frame& f0 = mFrames.back();
    if (!f0.hasLast) {
        // Nothing complete in the list yet: one column in from its paren.
        return {f0.openCol + 1, false};
    }
    long normal;
    const Element& p1 = f0.first;
    if (p1.isList) {
        normal = p1.col;
    } else if (f0.last.line == p1.line) {
        // Still on the list's first line: under the first argument, or under the first
        // element when it stands alone or a blank follows the paren.
        normal = f0.count == 1 || f0.blankAfterOpen || !f0.hasSecond ? p1.prefixCol
                                                                     : f0.second.prefixCol;
    } else {
        // Under the first expression of the line that holds the last complete element.
        normal = mLines[f0.last.line].firstSexpCol;
        if (normal < 0) {
            normal = f0.last.prefixCol;
        }
    }
    const Indent ind = CommonLisp(line, blanksEnd, {normal, false});
    if (ind.Some()) {
        return ind;
    }
    // A keyword starting the line goes under the keyword that starts an earlier line.
    if (At(blanksEnd) == ':' && f0.hasLead && f0.lead.prefixPos > p1.pos && f0.leadColon) {
        return {f0.lead.prefixCol, false};
    }
    return {normal, false};
}

// ---- common-lisp-indent-function ------------------------------------------------------------

bool Pass::ExtendedLoop(const Frame& f) const {
    // lisp-extended-loop-p: the loop's second element starts with ':' or a word character;
    // a loop of fewer than two elements counts as extended.
    ParenScanner scanner;
    ParenMap opens, closes;
    size_t pos = f.open + 1;
    scanner.Resume(opens, closes, nullptr, int64_t(pos), {});
    int element = 0;
    bool inAtom = false;
    bool prefix = false;
    char prefixChar = 0;
    const size_t length = mText.Length();
    while (pos < length) {
        const char c = mText.At(pos);
        const State before = scanner.LexState().state;
        const Cls cb = ClassOf(before);
        if (cb == Cls::Code && !inAtom) {
            if (IsSyntaxBlank(c) || IsLineBreak(c) || c == ';') {
                prefix = false;
            } else if (c == ')') {
                return true;
            } else if (IsPrefix(c)) {
                if (!prefix) {
                    prefix = true;
                    prefixChar = c;
                }
            } else {
                // An element starts.
                if (element == 1) {
                    const char first = prefix ? prefixChar : c;
                    return first == ':' || IsWordChar(first);
                }
                prefix = false;
                ++element;
                if (c == '(') {
                    const long close = mIndex.PairedClose(long(pos));
                    if (close < 0) {
                        return true;
                    }
                    pos = size_t(close) + 1;
                    scanner.Resume(opens, closes, nullptr, int64_t(pos), {});
                    continue;
                }
                inAtom = c != '"';
            }
        } else if (cb == Cls::Code && inAtom && EndsAtom(c)) {
            inAtom = false;
            continue;
        }
        scanner.Feed(&c, 1);
        ++pos;
    }
    return true;
}

Indent Pass::Tagbody(const std::vector<int>& path, long sexpCol, Indent normal, size_t blanksEnd,
                     long bodyIndent) {
    if (path.size() > 1) {
        return normal;
    }
    const bool tag = IsSymbolChar(At(blanksEnd));
    return {sexpCol + (tag ? 1 : bodyIndent), true};
}

long Pass::LambdaList(size_t line, size_t blanksEnd, long sexpCol) {
    static const char* const kKeywords[] = {"optional", "rest",  "key",  "allow-other-keys",
                                            "aux",      "whole", "body", "environment"};
    const size_t length = mText.Length();
    // Whether "&keyword" followed by a blank or the line's end matches at `p`, the match not
    // running past `limit` (Emacs's lisp-indent-lambda-list-keywords-regexp, case folded).
    auto keywordAt = [&](size_t p, size_t limit) {
        if (At(p) != '&') {
            return false;
        }
        for (const char* k : kKeywords) {
            const size_t n = std::char_traits<char>::length(k);
            size_t i = 0;
            while (i < n && p + 1 + i < length &&
                   std::tolower(static_cast<unsigned char>(mText.At(p + 1 + i))) == k[i]) {
                ++i;
            }
            const size_t after = p + 1 + n;
            if (i < n || after > limit) {
                continue;
            }
            const char next = At(after);
            if (after == length || IsLineBreak(next) || after == limit ||
                ((next == ' ' || next == '\t') && after + 1 <= limit)) {
                return true;
            }
        }
        return false;
    };
    if (keywordAt(blanksEnd, length)) {
        return sexpCol + 1;
    }
    // Else under the parameters of the last keyword on the lines before, by its column + 2.
    const size_t start = mLines[line].start;
    size_t end = start;
    if (start > 0 && IsLineBreak(mText.At(start - 1))) {
        end = start - 1;
        if (end > 0 && mText.At(end) == '\n' && mText.At(end - 1) == '\r') {
            --end;
        }
    }
    const size_t bound = mFrames.back().open;
    for (size_t p = end + 1; p-- > bound;) {
        if (keywordAt(p, end)) {
            return ColumnOf(p) + 2;
        }
    }
    return sexpCol + 1;
}

Indent Pass::CallNamed(const std::string& fn, const std::vector<int>& path, size_t level,
                       long sexpCol, Indent normal, size_t line, size_t blanksEnd) {
    if (fn == "lisp-indent-tagbody") {
        return Tagbody(path, sexpCol, normal, blanksEnd, 3);
    }
    if (fn == "lisp-indent-do") {
        if (path[0] >= 3) {
            return Tagbody(path, sexpCol, normal, blanksEnd, 2);
        }
        static const Method kDo = Parse("((&whole nil &rest) (&whole nil &rest 1))");
        return Method259(kDo, path, level, sexpCol, normal, line, blanksEnd);
    }
    if (fn == "lisp-indent-defmethod") {
        // The qualifiers between the name and the lambda list count as distinguished
        // arguments (only those read so far are known here).
        const Frame& f = mFrames[mFrames.size() - 1 - level];
        if (path[0] >= 3 && f.qualifiers > 0) {
            std::string text = "(4";
            for (int q = 0; q < f.qualifiers; ++q) {
                text += " 4";
            }
            text += " &lambda &body)";
            return Method259(Parse(text), path, level, sexpCol, normal, line, blanksEnd);
        }
        return Method259(DefunMethod(), path, level, sexpCol, normal, line, blanksEnd);
    }
    if (fn == "lisp-indent-function-lambda-hack") {
        if (path.size() > 1 || path[0] > 3) {
            return normal;
        }
        // (function (lambda ...)): the body under "function" + 1, else 2 in from the paren.
        if (level + 1 < mFrames.size()) {
            const Frame& up = mFrames[mFrames.size() - 2 - level];
            size_t p = up.open + 1;
            auto lookingAt = [&](const char* word) {
                for (size_t i = 0; word[i]; ++i) {
                    if (std::tolower(static_cast<unsigned char>(At(p + i))) != word[i]) {
                        return false;
                    }
                }
                return true;
            };
            if (lookingAt("lisp:")) {
                p += 5;
                while (At(p) == ':') {
                    ++p;
                }
            }
            if (lookingAt("function") && p + 8 < mText.Length()) {
                return {up.openCol + 2, false};
            }
        }
        return {sexpCol + 2, false};
    }
    return normal;
}

Indent Pass::Method259(const Method& method, const std::vector<int>& path, size_t level,
                       long sexpCol, Indent normal, size_t line, size_t blanksEnd) {
    // lisp-indent-259: walks the method along the path, one list level at a time.
    if (method.kind != Method::Kind::List) {
        return normal;
    }
    MethodTail m{&method.items, 0};
    size_t next = 0;  // the path's next element
    while (next < path.size()) {
        if (!m.items) {
            return normal;
        }
        long n = path[next] - 1;
        ++next;
        const size_t rest = path.size() - next;  // what is left of the path after this level
        bool tail = false;
        for (;;) {
            const Method* tem = m.Front();
            const bool isNil = !tem || tem->kind == Method::Kind::Nil;
            const bool isList = tem && tem->kind == Method::Kind::List;
            const bool isSymbol = isNil || tem->kind == Method::Kind::Sym;
            const std::string sym = tem && tem->kind == Method::Kind::Sym ? tem->symbol : "";
            if (tail && !(isList || isSymbol)) {
                return normal;
            }
            if (sym == "&body") {
                return n == 0 && rest == 0 ? Indent{sexpCol + 2, false} : normal;
            }
            if (sym == "&rest") {
                tail = n > 0;
                n = 0;
                m = m.Rest();
                continue;
            }
            if (n > 0) {
                --n;
                m = m.Rest();
                continue;
            }
            if (isNil) {
                return {normal.column, true};
            }
            if (sym == "&lambda") {
                if (rest == 0) {
                    return {sexpCol + 4, true};
                }
                if (rest == 1) {
                    return {LambdaList(line, blanksEnd, sexpCol), true};
                }
                return normal;
            }
            if (tem->kind == Method::Kind::Int) {
                return rest == 0 ? Indent{sexpCol + tem->number, true} : normal;
            }
            if (tem->kind == Method::Kind::Sym) {
                return CallNamed(sym, path, level, sexpCol, normal, line, blanksEnd);
            }
            // (&whole INDENT . METHOD): descend into the argument, or indent it.
            if (rest > 0) {
                if (tem->items.size() < 2) {
                    return normal;
                }
                m = MethodTail{&tem->items, 2};
                break;
            }
            if (tail) {
                return normal;
            }
            const Method* whole = tem->items.size() > 1 ? &tem->items[1] : nullptr;
            if (!whole || whole->kind == Method::Kind::Nil) {
                return {normal.column, true};
            }
            if (whole->kind == Method::Kind::Int) {
                return {sexpCol + whole->number, true};
            }
            return CallNamed(whole->symbol, path, level, sexpCol, normal, line, blanksEnd);
        }
    }
    return {};
}

Indent Pass::CommonLisp(size_t line, size_t blanksEnd, Indent normal) {
    const Frame& f0 = mFrames.back();
    const long sexpCol = f0.openCol;
    // Any list that starts "(loop" (cl-indent's own exception): extended loops by 6, simple
    // ones by 1.
    auto loopAt = [&](size_t p) {
        static const char kLoop[] = "loop";
        for (size_t i = 0; i < 4; ++i) {
            if (std::tolower(static_cast<unsigned char>(At(p + 1 + i))) != kLoop[i]) {
                return false;
            }
        }
        return true;
    };
    if (loopAt(f0.open)) {
        return {sexpCol + (ExtendedLoop(f0) ? 6 : 1), true};
    }
    // common-lisp-indent-function-1: up to three lists out, until one's method decides.
    std::vector<int> path;
    Indent calculated, tentative;
    for (size_t level = 0; level < 3 && !calculated.Some() && level < mFrames.size(); ++level) {
        const Frame& f = mFrames[mFrames.size() - 1 - level];
        const bool hasName = f.hasFirst && f.first.symbolStart;
        const Method* method = hasName ? FindMethod(f.name) : nullptr;
        path.insert(path.begin(), f.count);
        bool tentativeDefun = false;
        if (hasName && !method && path.size() == 1) {
            const std::string& fn = f.name;
            if (fn.rfind("def", 0) == 0) {
                tentativeDefun = true;
            } else if (fn.rfind("with-", 0) == 0 || fn.rfind("without-", 0) == 0 ||
                       fn.rfind("do-", 0) == 0) {
                method = &LambdaBodyMethod();
            }
        }
        if (f.before1 == '\'' && f.before2 != '#') {
            // A quoted list: data, under its first element.
            calculated = {sexpCol + 1, false};
        } else if (f.before1 == ',' || (f.before1 == '@' && f.before2 == ',')) {
            tentative = normal;
            break;
        } else if (f.before1 == '#') {
            calculated = {sexpCol + 1, false};
        } else if (!method) {
            if (tentativeDefun) {
                tentative = Method259(DefunMethod(), path, level, sexpCol, normal, line, blanksEnd);
                normal = tentative;
            }
        } else if (method->kind == Method::Kind::Int) {
            const long m = method->number;
            if (path.size() > 1) {
                calculated = normal;
            } else if (path[0] <= m) {
                calculated = {sexpCol + 4, true};
            } else if (path[0] == m + 1) {
                calculated = {sexpCol + 2, false};
            } else {
                calculated = normal;
            }
        } else if (method->kind == Method::Kind::Sym) {
            calculated = CallNamed(method->symbol, path, level, sexpCol, normal, line, blanksEnd);
        } else {
            calculated = Method259(*method, path, level, sexpCol, normal, line, blanksEnd);
        }
    }
    return calculated.Some() ? calculated : tentative;
}

// ---- where a pass starts ----------------------------------------------------------------------

size_t LineStartOf(const GapText& text, size_t pos) {
    while (pos > 0) {
        const char c = text.At(pos - 1);
        if (c == '\n' || (c == '\r' && (pos >= text.Length() || text.At(pos) != '\n'))) {
            break;
        }
        --pos;
    }
    return pos;
}

// The start of the line holding the list that a pass for position `pos` starts from: the
// outermost list around it when `outermost`, else the fourth (Emacs looks three lists out,
// and at most one more for a lambda); `pos` itself (its line) at top level.
size_t AnchorFor(const GapText& text, const ParenIndex& index, size_t pos, bool outermost) {
    const long top = index.OutermostOpen(long(pos));
    if (top < 0) {
        return LineStartOf(text, pos);
    }
    long anchor = top;
    if (!outermost) {
        long open = index.EnclosingOpen(long(pos));
        for (int level = 0; level < 4 && open >= 0; ++level) {
            anchor = open;
            if (open <= top) {
                break;
            }
            open = index.EnclosingOpen(open);
        }
        if (open < 0 && anchor != top) {
            anchor = top;
        }
    }
    return LineStartOf(text, size_t(anchor));
}

}  // namespace

std::vector<IndentChange> ReindentLines(const GapText& text, const ParenIndex& index, size_t from,
                                        size_t to) {
    std::vector<IndentChange> changes;
    from = std::min(from, text.Length());
    to = std::max(from, std::min(to, text.Length()));
    const size_t first = LineStartOf(text, from);
    const size_t anchor = AnchorFor(text, index, first, true);
    Pass pass(text, index);
    pass.Run(anchor, index.LexAt(text, anchor), first, to, std::string::npos, true, &changes);
    return changes;
}

long IndentForNewLine(const GapText& text, const ParenIndex& index, size_t pos) {
    pos = std::min(pos, text.Length());
    const size_t anchor = AnchorFor(text, index, pos, false);
    Pass pass(text, index);
    return pass.Run(anchor, index.LexAt(text, anchor), pos, pos, pos, false, nullptr);
}

long IndentForLine(const GapText& text, const ParenIndex& index, size_t lineStart) {
    lineStart = LineStartOf(text, std::min(lineStart, text.Length()));
    const size_t anchor = AnchorFor(text, index, lineStart, false);
    Pass pass(text, index);
    return pass.Run(anchor, index.LexAt(text, anchor), lineStart, lineStart, std::string::npos,
                    false, nullptr);
}

std::wstring IndentText(std::wstring_view text) {
    GapText gap;
    gap.Assign(text);
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    index.Refresh(gap);
    const std::vector<IndentChange> changes = ReindentLines(gap, index, 0, gap.Length());
    std::wstring out;
    out.reserve(text.size());
    size_t at = 0;
    for (const IndentChange& c : changes) {
        out.append(text.substr(at, c.lineStart - at));
        out.append(size_t(c.column), L' ');
        at = c.lineStart + c.blanks;
    }
    out.append(text.substr(at));
    return out;
}
