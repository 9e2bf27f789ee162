// Indentation as Emacs's lisp-mode gives it (editor/LispIndent.h): a table of snippets, the
// installed Nyquist package's Lisp code against Emacs itself (emacs-nox, batch mode), and the
// single-line answers that Enter and Tab use.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/GapText.h"
#include "editor/LispIndent.h"
#include "editor/ParenIndex.h"

namespace {

// Each byte becomes one wchar_t with no decoding, and Narrow converts each character back to one
// char, so only ASCII text round-trips unchanged.
std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

std::string Narrow(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

// One table row: the label printed on failure, the input text and the indentation expected for it.
struct Case {
    const char* what;
    const char* before;
    const char* after;
};

// Every "after" is what Emacs 28's lisp-mode gives (indent-region, indent-tabs-mode nil), but
// for the ";" comment line (Emacs: the comment column), the lines inside #|...|# (Emacs
// indents them) and seqrep (Emacs: a call; here dotimes's shape).
const Case kCases[] = {
    // clang-format off
    {"defun body by 2",
     "(defun tone (p)\n(osc p))",
     "(defun tone (p)\n  (osc p))"},
    {"call under its first argument",
     "(mult (osc c4)\n(env 0.1 0.2\n0.5))",
     "(mult (osc c4)\n      (env 0.1 0.2\n           0.5))"},
    {"call with nothing after its name: under the name",
     "(mult\n(osc c4)\n(env))",
     "(mult\n (osc c4)\n (env))"},
    {"let: bindings align, body by 2",
     "(let ((a 1)\n(b 2))\n(+ a b))",
     "(let ((a 1)\n      (b 2))\n  (+ a b))"},
    {"let*",
     "(let* ((a 1) (b (* a 2)))\n(print a)\n(+ a b))",
     "(let* ((a 1) (b (* a 2)))\n  (print a)\n  (+ a b))"},
    {"if aligns its branches",
     "(if (> x 0)\n'pos\n'neg)",
     "(if (> x 0)\n    'pos\n    'neg)"},
    {"cond clauses align, their bodies under the test",
     "(cond ((> x 0) 'pos)\n((< x 0)\n'neg)\n(t 'zero))",
     "(cond ((> x 0) 'pos)\n      ((< x 0)\n       'neg)\n      (t 'zero))"},
    {"when",
     "(when (> x 0)\n(print x)\nx)",
     "(when (> x 0)\n  (print x)\n  x)"},
    {"unless",
     "(unless done\n(setf done t))",
     "(unless done\n  (setf done t))"},
    {"dolist",
     "(dolist (x xs)\n(print x))",
     "(dolist (x xs)\n  (print x))"},
    {"dotimes",
     "(dotimes (i 3)\n(print i))",
     "(dotimes (i 3)\n  (print i))"},
    {"do: steps and end test by 4, body by 2",
     "(do ((i 0 (1+ i)))\n((= i 3) i)\n(print i))",
     "(do ((i 0 (1+ i)))\n    ((= i 3) i)\n  (print i))"},
    {"flet: local function body by 2 from its name",
     "(flet ((twice (x)\n(* x 2)))\n(twice 3))",
     "(flet ((twice (x)\n         (* x 2)))\n  (twice 3))"},
    {"labels",
     "(labels ((f (n)\n(if (= n 0) 1 (* n (f (1- n))))))\n(f 5))",
     "(labels ((f (n)\n           (if (= n 0) 1 (* n (f (1- n))))))\n  (f 5))"},
    {"lambda body by 2 from its paren",
     "(mapcar (lambda (x)\n(* x x))\nxs)",
     "(mapcar (lambda (x)\n          (* x x))\n        xs)"},
    {"case clauses by 2, their bodies by 1",
     "(case x\n(1 'one)\n(t\n'other))",
     "(case x\n  (1 'one)\n  (t\n   'other))"},
    {"progn",
     "(progn\n(print 1)\n(print 2))",
     "(progn\n  (print 1)\n  (print 2))"},
    {"prog: tags by 1, body by 3",
     "(prog ((i 0))\nloop\n(setq i (1+ i))\n(if (< i 3) (go loop)))",
     "(prog ((i 0))\n loop\n   (setq i (1+ i))\n   (if (< i 3) (go loop)))"},
    {"unwind-protect: protected form by 4, cleanup by 2",
     "(unwind-protect\n(work)\n(cleanup))",
     "(unwind-protect\n     (work)\n  (cleanup))"},
    {"multiple-value-bind",
     "(multiple-value-bind (a b)\n(values 1 2)\n(+ a b))",
     "(multiple-value-bind (a b)\n    (values 1 2)\n  (+ a b))"},
    {"quoted list: data under its first element",
     "(setf table '(a b\nc d\n(e f\ng)))",
     "(setf table '(a b\n              c d\n              (e f\n               g)))"},
    {"backquoted form: code, the comma's form as a call",
     "(defmacro twice (form)\n`(progn ,form\n,form))",
     "(defmacro twice (form)\n  `(progn ,form\n          ,form))"},
    {"character literal #\\( opens no list",
     "(list #\\( a\nb)",
     "(list #\\( a\n      b)"},
    {"backslash escape inside a symbol",
     "(foo a\\(b c\nd)",
     "(foo a\\(b c\n     d)"},
    {"lines inside a string are left alone",
     "(print \"a string\n   keeps its lines\"\nx)",
     "(print \"a string\n   keeps its lines\"\n       x)"},
    {"lines inside #|...|# are left alone",
     "(defun f ()\n#| a note\n   (not code\n|#\n(g))",
     "(defun f ()\n  #| a note\n   (not code\n|#\n  (g))"},
    {"comment lines: ;;; stays, ;; and ; indent as code",
     "(defun f (x)\n;;; stays where it is\n;; indents as code\n; so does this\nx)",
     "(defun f (x)\n;;; stays where it is\n  ;; indents as code\n  ; so does this\n  x)"},
    {"seq: a call",
     "(seq (osc c4)\n(osc d4))",
     "(seq (osc c4)\n     (osc d4))"},
    {"sim with nothing after its name",
     "(sim\n(osc c4)\n(osc e4))",
     "(sim\n (osc c4)\n (osc e4))"},
    {"at: a call",
     "(at 0.5\n(osc c4))",
     "(at 0.5\n    (osc c4))"},
    {"seqrep: dotimes's shape",
     "(seqrep (i 4)\n(osc (+ c4 i)))",
     "(seqrep (i 4)\n  (osc (+ c4 i)))"},
    {"defun with a Nyquist call",
     "(defun chord (p)\n(sim (osc p)\n(osc (+ p 4))\n(osc (+ p 7))))",
     "(defun chord (p)\n  (sim (osc p)\n       (osc (+ p 4))\n       (osc (+ p 7))))"},
    {"top-level lines to column 0",
     "  (top)\n\t(level)",
     "(top)\n(level)"},
    {"tabs give way to blanks",
     "(foo\n\t\tbar)",
     "(foo\n bar)"},
    {"while (Nyquist's macro, Emacs's method)",
     "(while (< i 3)\n(setq i (1+ i)))",
     "(while (< i 3)\n  (setq i (1+ i)))"},
    {"lambda list: under the first parameter after &optional",
     "(defun g (a &optional b\nc)\na)",
     "(defun g (a &optional b\n              c)\n  a)"},
    {"keywords under keywords",
     "(make-thing :a 1\n:b 2)",
     "(make-thing :a 1\n            :b 2)"},
    {"loop (XLISP's simple loop): by 1",
     "(loop\n(print 1)\n(return))",
     "(loop\n (print 1)\n (return))"},
    {"line ends are kept",
     "(foo\r\nbar\r\n  baz)\r\n",
     "(foo\r\n bar\r\n baz)\r\n"},
    {"empty lines stay empty",
     "(defun f ()\n\n(g))",
     "(defun f ()\n\n  (g))"},
    // clang-format on
};

// Each case runs twice: from the raw text, and again from the expected result, which must come
// back unchanged.
TEST(LispIndent, IndentsEachFormAsEmacsDoes) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.after, Narrow(IndentText(Wide(c.before)))) << c.what;
        // Indented text stays as it is.
        EXPECT_EQ(c.after, Narrow(IndentText(Wide(c.after)))) << c.what << " (again)";
    }
}

// A line starting inside a |...| symbol is read as the reader reads it: left alone.
TEST(LispIndent, LeavesLinesInsideBarSymbolsAlone) {
    // The bar symbol |a ... b| spans the first line end, so the second line begins inside a symbol
    // name.
    const std::wstring text = L"(foo |a\n   b| c\n d)";
    GapText gap;
    gap.Assign(text);
    ParenMap opens, closes;
    ParenIndex index(opens, closes);
    index.Refresh(gap);
    // Position 8 is the first character of the second line; the index must read it as string-like
    // before the indentation is checked.
    ASSERT_EQ(ParenIndex::Lexical::String, index.LexicalAt(gap, 8));
    // The second line starts in the name: untouched. The third goes under the element before
    // it on the line above, as after any element that spans lines.
    EXPECT_EQ("(foo |a\n   b| c\n      d)", Narrow(IndentText(text)));
}

TEST(LispIndent, AnswersForOneLineAsTheRegionDoes) {
    const std::wstring text = L"(defun f (x)\n  (let ((y 1))\n    (when x\n  (g y))))";
    GapText gap;
    gap.Assign(text);
    ParenMap opens, closes;
    ParenIndex index(opens, closes);
    index.Refresh(gap);
    // The position given is the "(" after the line's two blanks, not the line's start; the answer
    // is the when's column 4 plus 2 for its body.
    EXPECT_EQ(6, IndentForLine(gap, index, text.find(L"(g y")));
    // Position 0 lies on a top-level line, which goes to column 0.
    EXPECT_EQ(0, IndentForLine(gap, index, 0));
    // The empty last line of an unfinished form.
    const std::wstring open = L"(defun f ()\n";
    GapText g3;
    g3.Assign(open);
    ParenMap o3, c3;
    ParenIndex i3(o3, c3);
    i3.Refresh(g3);
    // open.size() is the position just past the final line end, on the empty last line; the
    // unclosed defun gives its body 2.
    EXPECT_EQ(2, IndentForLine(g3, i3, open.size()));
    // A new line after "(when x": the body's first form.
    EXPECT_EQ(6, IndentForNewLine(gap, index, text.find(L"\n  (g")));
    // After "(let ((y 1))": the let's body.
    EXPECT_EQ(4, IndentForNewLine(gap, index, text.find(L"\n    (when")));
    // Inside a string: none.
    const std::wstring str = L"(print \"ab\")";
    GapText g2;
    g2.Assign(str);
    ParenMap o2, c2;
    ParenIndex i2(o2, c2);
    i2.Refresh(g2);
    // Position 9 lies between "a" and "b" inside the string; -1 means no indentation is added
    // there.
    EXPECT_EQ(-1, IndentForNewLine(g2, i2, 9));
    EXPECT_EQ(1, IndentForNewLine(g2, i2, 7));  // "(print" then the string: under print
}

// ---- against Emacs itself ----------------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps "\r\n" as it is; the whole file is copied into one string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// UTF-8 to characters (the installed files are UTF-8 or ASCII; a stray byte stands for itself).
std::wstring DecodeUtf8(const std::string& bytes) {
    std::wstring out;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // n is the number of continuation bytes the lead byte announces: 110xxxxx gives 1,
        // 1110xxxx gives 2, 11110xxx gives 3, an ASCII byte 0, and any other byte -1.
        const int n = b < 0x80         ? 0
                      : (b >> 5) == 6  ? 1
                      : (b >> 4) == 14 ? 2
                      : (b >> 3) == 30 ? 3
                                       : -1;
        // An ASCII or non-lead byte, or a lead byte whose i + n reaches the end of the bytes, is
        // kept as one character of its own value.
        if (n <= 0 || i + size_t(n) >= bytes.size()) {
            out += wchar_t(b);
            ++i;
            continue;
        }
        // 0x3F >> n keeps the lead byte's payload bits (0x1F for n = 1, 0x0F for 2, 0x07 for 3);
        // each continuation byte then adds its low 6 bits, so 0xC3 0xA9 gives (0x03 << 6) | 0x29 =
        // 0xE9.
        wchar_t c = wchar_t(b & (0x3F >> n));
        for (int k = 1; k <= n; ++k) {
            c = wchar_t((c << 6) | (static_cast<unsigned char>(bytes[i + size_t(k)]) & 0x3F));
        }
        out += c;
        // The continuation bytes are not checked for the 10xxxxxx pattern; only their low 6 bits
        // are used.
        i += size_t(n) + 1;
    }
    return out;
}

// Splits on '\n' alone, so a '\r' stays at the end of its line; n line ends give n + 1 lines, and
// empty text gives one empty line.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (const wchar_t c : text) {
        if (c == L'\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Emacs's lisp-mode (common-lisp-indent-function, indent-region, blanks only) on every Lisp file
// of the installed Nyquist package with its indentation stripped, line by line against
// Reindent All. Apart are only the lines where Kettova means to differ: ";" comment lines
// (Emacs puts them at the comment column) and lines inside #|...|# (Emacs indents them).
// seqrep and simrep get dotimes's method in Emacs too.
TEST(LispIndent, IndentsTheInstalledNyquistCodeAsEmacsDoes) {
    namespace fs = std::filesystem;
    // command -v exits 0 only when emacs is on the PATH.
    ASSERT_EQ(0, std::system("command -v emacs >/dev/null")) << "emacs-nox is not installed";
    std::vector<fs::path> sources;
    for (const auto& e : fs::recursive_directory_iterator("/usr/share/nyquist")) {
        if (e.is_regular_file() && e.path().extension() == ".lsp") {
            sources.push_back(e.path());
        }
    }
    // Fewer than ten .lsp files fails the test here rather than comparing too little.
    ASSERT_GE(sources.size(), 10u) << "the nyquist package's Lisp files are not installed";

    // mkdtemp replaces the X's in place and creates the directory, so the pattern must be a
    // writable array, not a string literal.
    char pattern[] = "/tmp/kettova-indent-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path dir = pattern;
    std::vector<std::wstring> stripped;
    // File i is written as i.lsp, and Emacs writes i.lsp.emacs beside it, which lets the results
    // be paired back with sources[i].
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string text = ReadFile(sources[i]);
        std::string out;
        bool lineStart = true;
        // Blanks and tabs at every line start are dropped, the first character of the file
        // counting as a line start; a line of blanks alone becomes empty. Emacs and IndentText
        // both get this same stripped text.
        for (const char c : text) {
            if (lineStart && (c == ' ' || c == '\t')) {
                continue;
            }
            lineStart = c == '\n';
            out += c;
        }
        // Emacs reads the stripped bytes from disk, while the decoded characters are kept for
        // IndentText and for positions in the index.
        std::ofstream(dir / (std::to_string(i) + ".lsp"), std::ios::binary) << out;
        stripped.push_back(DecodeUtf8(out));
    }
    // The script loads cl-indent, gives seqrep and simrep dotimes's indentation spec, and for each
    // .lsp file in the directory runs lisp-mode's indent-region with blanks only, reading and
    // writing UTF-8 without line-end conversion, and saves the result as the name plus ".emacs".
    std::ofstream(dir / "oracle.el") << R"((progn
  (require 'cl-indent)
  (put 'seqrep 'common-lisp-indent-function '((&whole 4 2 1) &body))
  (put 'simrep 'common-lisp-indent-function '((&whole 4 2 1) &body))
  (dolist (f (directory-files ")" << dir.string()
                                     << R"(" t "\\.lsp\\'"))
    (with-temp-buffer
      (let ((coding-system-for-read 'utf-8-unix)
            (coding-system-for-write 'utf-8-unix))
        (insert-file-contents f)
        (lisp-mode)
        (setq indent-tabs-mode nil)
        (indent-region (point-min) (point-max))
        (write-region (point-min) (point-max) (concat f ".emacs") nil 'silent)))))
)";
    // Emacs's output is discarded; a nonzero exit fails the test before any comparison.
    const std::string command =
        "emacs --batch -l '" + (dir / "oracle.el").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));

    // lines counts every line, compared counts those checked, and mismatches counts every
    // differing line, though only the first ten are reported.
    size_t lines = 0, compared = 0, mismatches = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::wstring emacs = DecodeUtf8(ReadFile(dir / (std::to_string(i) + ".lsp.emacs")));
        const std::wstring ours = IndentText(stripped[i]);
        // An index over the stripped text tells whether a line starts inside #|...|#; its
        // positions match start because both come from stripped[i].
        GapText gap;
        gap.Assign(stripped[i]);
        ParenMap opens, closes;
        ParenIndex index(opens, closes);
        index.Refresh(gap);
        const std::vector<std::wstring> a = Lines(ours), b = Lines(emacs), s = Lines(stripped[i]);
        // Line-by-line comparison needs equal line counts; the assert ends the test on a
        // difference.
        ASSERT_EQ(b.size(), a.size()) << sources[i];
        size_t start = 0;  // of line k in the stripped text
        // start grows by each line's length plus one for its '\n', so it is the position of line
        // k's first character: for the lines "(a" and "b", the second starts at 3.
        for (size_t k = 0; k < a.size(); start += s[k].size() + 1, ++k) {
            ++lines;
            const std::wstring& text = s[k];
            // rfind(x, 0) == 0 tests for a prefix; since leading blanks were stripped, a line
            // counts as a single-";" comment when ";" is its first character and ";;" is not.
            const bool singleSemicolon = text.rfind(L";", 0) == 0 && text.rfind(L";;", 0) != 0;
            const bool inComment =
                index.LexAt(gap, start).state == ParenScanner::Lex::State::BlockComment;
            if (singleSemicolon || inComment) {
                continue;
            }
            ++compared;
            // ++mismatches runs only when the lines differ, by short-circuit, so every difference
            // is counted while ADD_FAILURE fires for the first ten alone.
            if (a[k] != b[k] && ++mismatches <= 10) {
                ADD_FAILURE() << sources[i] << " line " << k + 1 << "\n  Kettova: " << Narrow(a[k])
                              << "\n  Emacs:   " << Narrow(b[k]);
            }
        }
    }
    // Reached only when no assert above has ended the test, so an early failure leaves the
    // directory behind.
    fs::remove_all(dir);
    EXPECT_EQ(0u, mismatches) << "of " << compared << " lines compared";
    // More than 80 percent of all lines must have been compared, in integer arithmetic: 1000 lines
    // need more than 800 compared, so the skipped comment lines cannot make up most of the check.
    EXPECT_GT(compared, lines * 8 / 10);
}

}  // namespace
