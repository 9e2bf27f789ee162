/*
 * Scans a script for "(defun" and "(defmacro" forms, jumping from one '(' to the next through the
 * text's pieces. For each form it reads the name and the parameter list and builds a header
 * template from them. ScriptDefinitions keeps the list found, with a lowercase name map for
 * lookups. The paren index decides whether a parameter list is closed code, and a definition's
 * signature is parsed only when first asked for.
 */
#include "help/ScriptDefinitions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "help/CallAtCaret.h"

namespace {

constexpr size_t kMaxParams = 4096;  // characters of one parameter list that are read
constexpr size_t kMaxHead = 4096;    // from the defun's '(' to its parameter list

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether `word` follows the '(' at `open`, then a blank.
bool WordAfter(const GapText& text, size_t open, const char* word) {
    const size_t n = std::strlen(word);
    // The character after the word must exist too, hence >=: "(defun" at the very end of the text
    // is no match.
    if (open + 1 + n >= text.Length()) {
        return false;
    }
    for (size_t k = 0; k < n; ++k) {
        if (std::tolower(static_cast<unsigned char>(text.At(open + 1 + k))) != word[k]) {
            return false;
        }
    }
    return IsSpace(text.At(open + 1 + n));
}

// Past blanks and line comments from `i`.
size_t SkipBlanks(const GapText& text, size_t i, size_t end) {
    while (i < end) {
        const char c = text.At(i);
        if (IsSpace(c)) {
            ++i;
        } else if (c == ';') {
            while (i < end && text.At(i) != '\n') {
                ++i;
            }
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

std::vector<ScriptDefinition> FindScriptDefinitions(const GapText& text, const ParenIndex& index) {
    std::vector<ScriptDefinition> found;
    const size_t length = text.Length();
    for (size_t from = 0; from < length;) {
        const std::string_view piece = text.PieceAt(from);
        // memchr within the piece that begins at `from` finds the next '(' without calling At for
        // each character; a piece with no '(' is skipped whole.
        const void* hit = std::memchr(piece.data(), '(', piece.size());
        if (!hit) {
            from += piece.size();
            continue;
        }
        const size_t open = from + size_t(static_cast<const char*>(hit) - piece.data());
        // The scan resumes just after this '(' whether or not it opens a definition, so forms
        // nested in a defun's body are found as well.
        from = open + 1;
        const bool defun = WordAfter(text, open, "defun");
        if (!defun && !WordAfter(text, open, "defmacro")) {
            continue;
        }
        // The name and the parameter list follow within a few lines.
        const size_t end = std::min(length, open + kMaxHead);
        // 5 and 8 are the lengths of "defun" and "defmacro"; blanks and line comments between the
        // word and the name are passed over.
        size_t i = SkipBlanks(text, open + 1 + (defun ? 5 : 8), end);
        const size_t nameAt = i;
        while (i < end && !EndsSymbol(text.At(i))) {
            ++i;
        }
        // An empty name, or one over 256 characters, makes no definition.
        if (i == nameAt || i - nameAt > 256) {
            continue;
        }
        const size_t nameEnd = i;
        i = SkipBlanks(text, i, end);
        if (i >= end || text.At(i) != '(') {
            continue;
        }
        // A parameter list in code, closed: the index holds no paren of a string or a comment
        // (and a "(defun" in one has its list there too).
        const long paramsClose = index.PairedClose(long(i));
        // A negative result means no closing paren in code: the list is still being typed, or this
        // '(' is not code. A list longer than kMaxParams characters is skipped as well.
        if (paramsClose < 0 || size_t(paramsClose) - i > kMaxParams) {
            continue;
        }
        ScriptDefinition def;
        const std::string name = text.Substr(nameAt, nameEnd - nameAt);
        std::string& params = def.header;
        params = "(" + name + " ";
        for (size_t k = i + 1; k < size_t(paramsClose); ++k) {
            const char c = text.At(k);
            // The comment is dropped up to its newline, which the loop's ++k then reaches and
            // keeps: "(x ; pos\n y)" gives the header "(name x \n y)", which Parse folds to "(name
            // x y)".
            if (c == ';') {  // a comment among the parameters
                while (k + 1 < size_t(paramsClose) && text.At(k + 1) != '\n') {
                    ++k;
                }
            } else {
                params += c;
            }
        }
        params += ')';
        def.name = name;
        for (char& c : def.name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        def.open = long(open);
        def.nameAt = long(nameAt);
        def.nameEnd = long(nameEnd);
        found.push_back(std::move(def));
    }
    return found;
}

// Parse runs at most once per definition; the mutable cache lets a const call fill it.
const Signature& ScriptDefinition::GetSignature() const {
    if (!mParsed) {
        mSignature = Signature::Parse(header);
        mParsed = true;
    }
    return mSignature;
}

void ScriptDefinitions::Assign(std::vector<ScriptDefinition> all) {
    mAll = std::move(all);
    mByName.clear();
    // A later definition overwrites the map entry of an earlier one with the same lowercase name,
    // so Find returns the last in text order.
    for (size_t i = 0; i < mAll.size(); ++i) {
        mByName[mAll[i].name] = i;
    }
}

const ScriptDefinition* ScriptDefinitions::Find(std::string_view name) const {
    // The query is lowercased to match the lowercase keys Assign stores.
    std::string key(name);
    for (char& c : key) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto it = mByName.find(key);
    return it == mByName.end() ? nullptr : &mAll[it->second];
}
