// What the paren index costs per keystroke in a large script, against the whole pass it
// saves (ScanParens over the text), in the same process. Plain timers; no display needed:
//   build-perf/bin/paren_index_bench [megabytes]
// Two texts: top-level forms one after another, and the same forms wrapped in one (progn ...),
// where no block boundary has every paren closed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "editor/ParenScan.h"
#include "perf/BenchSupport.h"
#include "perf/NyquistCode.h"

namespace {

struct Typing {
    std::wstring chars;
    GapText kept;
    ParenMap openToClose, closeToOpen;
    ParenIndex index{openToClose, closeToOpen};

    explicit Typing(const std::wstring& text) : chars(text) {
        kept.Assign(chars);
        index.Refresh(kept);
    }
    void Insert(size_t pos, const std::wstring& piece) {
        index.NoteEdit(pos, 0, piece.size());
        kept.Insert(pos, piece);
        index.Refresh(kept);
    }
    void Erase(size_t pos, size_t count) {
        index.NoteEdit(pos, count, 0);
        kept.Erase(pos, count);
        index.Refresh(kept);
    }
};

void Measure(const char* name, const std::wstring& text) {
    const double whole = MedianMs(
        [&] {
            ParenMap opens, closes;
            ScanParens(text, opens, closes);
        },
        9);
    Typing t(text);
    // Just inside a form in the middle: a ')' there closes it, and the pairs change.
    size_t at = text.size() / 2;
    for (const ParenMap::Entry e : t.openToClose) {
        if (size_t(e.key) >= at) {
            at = size_t(e.key) + 1;
            break;
        }
    }
    // Each key typed and taken back: two refreshes.
    const double letter = MedianMs(
                              [&] {
                                  t.Insert(at, L"x");
                                  t.Erase(at, 1);
                              },
                              41) /
                          2;
    const double paren = MedianMs(
                             [&] {
                                 t.Insert(at, L")");
                                 t.Erase(at, 1);
                             },
                             41) /
                         2;
    const double quote = MedianMs(
                             [&] {
                                 t.Insert(at, L"\"");
                                 t.Erase(at, 1);
                             },
                             21) /
                         2;
    std::printf(
        "%-22s whole pass %7.2f ms | letter %7.3f ms (%.3f) | ')' %7.3f ms (%.3f) | "
        "'\"' %7.3f ms (%.3f)\n",
        name, whole, letter, letter / whole, paren, paren / whole, quote, quote / whole);
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 3.0;
    const wxString code = MakeNyquistCode(size_t(megabytes * 1e6));
    const std::wstring forms = code.ToStdWstring();
    std::printf("%.1f MB of code; per keystroke, with its ratio to the whole pass\n", megabytes);
    Measure("top-level forms", forms);
    Measure("one enclosing form", L"(progn\n" + forms + L")\n");
    return 0;
}
