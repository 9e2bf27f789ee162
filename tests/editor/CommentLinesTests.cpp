// Comment Lines on plain text: which lines it touches, where the mark goes and what comes off,
// and the caret that follows its character.
#include <gtest/gtest.h>

#include <string>

#include "editor/CommentLines.h"

namespace {

std::string Toggle(const std::string& lines, long* caret = nullptr) {
    const std::wstring wide(lines.begin(), lines.end());
    const std::wstring result = ToggleLineComments(wide, caret);
    return std::string(result.begin(), result.end());
}

TEST(CommentLines, OnAndOffAgain) {
    struct Case {
        const char* lines;
        const char* on;  // after one toggle; a second gives `lines` back
    };
    const Case cases[] = {
        // At each line's own indentation; blank lines stay as they are, blanks and all.
        {"(setf x 1)", ";; (setf x 1)"},
        {"(defun f (x)\n  (* x 2))", ";; (defun f (x)\n  ;; (* x 2))"},
        {"(a)\n\n   \n\t(b)", ";; (a)\n\n   \n\t;; (b)"},
        // A line that is code makes it "on", even beside comments.
        {";; note\n(a)", ";; ;; note\n;; (a)"},
        // A line ending in a comment is code.
        {"(a) ; why", ";; (a) ; why"},
        // The line break at the end stays.
        {"(a)\n", ";; (a)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string on = Toggle(c.lines);
        EXPECT_EQ(c.on, on);
        EXPECT_EQ(c.lines, Toggle(on));
    }
}

TEST(CommentLines, OffTakesOneMarkAndOneBlank) {
    struct Case {
        const char* lines;
        const char* off;
    };
    const Case cases[] = {
        {";; (a)", "(a)"},   {";;(a)", "(a)"},      {"; (a)", "(a)"},
        {";(a)", "(a)"},     {";;; x", "; x"},      {";;;; Title", ";; Title"},
        {";;  (a)", " (a)"}, {"  ;; (b)", "  (b)"}, {";; (a)\n\n  ; (b)", "(a)\n\n  (b)"},
        {";;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(c.off, Toggle(c.lines));
    }
}

TEST(CommentLines, NothingButBlankLinesIsLeftAlone) {
    for (const char* lines : {"", "\n", "  \n\t\n"}) {
        EXPECT_EQ(lines, Toggle(lines));
    }
}

TEST(CommentLines, TheCaretStaysWithItsCharacter) {
    struct Case {
        const char* lines;
        long caret;
        long after;
    };
    const Case cases[] = {
        {"  (a)", 0, 0},      // in the indentation: stays
        {"  (a)", 2, 5},      // before the code: with it
        {"  (a)", 4, 7},      // inside it
        {"  ;; (a)", 8, 5},   // off: back by the mark
        {"  ;; (a)", 3, 2},   // inside the mark: to where it was
        {"(a)\n(b)", 5, 11},  // on the second line: past both marks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lines) + " at " + std::to_string(c.caret));
        long caret = c.caret;
        Toggle(c.lines, &caret);
        EXPECT_EQ(c.after, caret);
    }
}

}  // namespace
