// Call templates cut into parameters, and the parameter an argument at a caret fills: the
// templates as the manual, the word list and a script's defun write them (hand-written here;
// the installed manual's own are checked in ReferenceTests.cpp).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/GapText.h"
#include "editor/ParenIndex.h"
#include "help/CallAtCaret.h"
#include "help/Signature.h"

namespace {

// The marked parameter's name for the call written in `script` with the caret at '^'.
std::string Marked(const std::string& templ, const std::string& script) {
    // The template is parsed first so the call finder's predicate can compare each call's head
    // with the parsed name; only a call to exactly that name counts.
    const Signature sig = Signature::Parse(templ);
    std::string text = script;
    // Every case here has exactly one '^'; removing it makes the caret the offset of the character
    // that followed the marker, so "(osc ^" gives caret 5 in "(osc ".
    const size_t caret = text.find('^');
    text.erase(caret, 1);
    GapText kept;
    // Each char is widened one for one, so with these ASCII scripts the caret offset in the
    // std::string is the same offset in the buffer.
    kept.Assign(std::wstring(text.begin(), text.end()));
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    // The index is refreshed after the text is assigned, so FindCallAt reads paren pairs for this
    // text.
    index.Refresh(kept);
    const auto call = FindCallAt(kept, index, long(caret),
                                 [&](const std::string& name) { return name == sig.Name(); });
    // "(no call)" differs from "", so a case expecting no marked parameter still fails if the
    // caret is outside every call to the template's name.
    if (!call) {
        return "(no call)";
    }
    // A negative result means the argument fills no parameter, as for a fifth argument to osc's
    // four parameters; otherwise it indexes Params().
    const int param = sig.ParamFor(call->place);
    return param < 0 ? "" : sig.Params()[size_t(param)].name;
}

// The cases show the rules: [..] marks optionals, a trailing "..." a rest parameter, and
// &optional, &rest and &key work likewise. &aux names are dropped, &key names gain a leading ':',
// a parenthesised group stays one required parameter, and malformed text gives no name and no
// parameters.
TEST(Signature, CutsTemplatesIntoParameters) {
    using Kind = Signature::Param::Kind;
    struct Case {
        const char* text;
        const char* name;
        std::vector<std::pair<std::string, Kind>> params;
    };
    const Case cases[] = {
        {"(osc pitch [duration table phase])",
         "osc",
         {{"pitch", Kind::Required},
          {"duration", Kind::Optional},
          {"table", Kind::Optional},
          {"phase", Kind::Optional}}},
        {"(funcall fun arg...)", "funcall", {{"fun", Kind::Required}, {"arg", Kind::Rest}}},
        {"(s-save expression [maxlen] :format format :play play)",
         "s-save",
         {{"expression", Kind::Required},
          {"maxlen", Kind::Optional},
          {":format", Kind::Keyword},
          {":play", Kind::Keyword}}},
        {"(member expr list &key :test :test-not)",
         "member",
         {{"expr", Kind::Required},
          {"list", Kind::Required},
          {":test", Kind::Keyword},
          {":test-not", Kind::Keyword}}},
        {"(let (binding...) expr...)",
         "let",
         {{"(binding...)", Kind::Required}, {"expr", Kind::Rest}}},
        {"(f a &optional (b 2) &rest more &key c (d 4) &aux tmp)",
         "f",
         {{"a", Kind::Required},
          {"b", Kind::Optional},
          {"more", Kind::Rest},
          {":c", Kind::Keyword},
          {":d", Kind::Keyword}}},
        {"(seq-create)", "seq-create", {}},
        {"  (osc\n   pitch)  trailing", "osc", {{"pitch", Kind::Required}}},
        {"no template", "", {}},
        {"(unclosed a b", "", {}},
        {"()", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Signature sig = Signature::Parse(c.text);
        EXPECT_EQ(c.name, sig.Name());
        std::vector<std::pair<std::string, Kind>> params;
        for (const Signature::Param& p : sig.Params()) {
            params.emplace_back(p.name, p.kind);
            // The span is where the parameter is written.
            EXPECT_LE(p.end, sig.Text().size());
            // The span must contain the name; the ':' is stripped first because "&key c" writes c
            // with no colon while the name is ":c".
            EXPECT_NE(std::string::npos, sig.Text()
                                             .substr(p.begin, p.end - p.begin)
                                             .find(p.name[0] == ':' ? p.name.substr(1) : p.name));
        }
        EXPECT_EQ(c.params, params);
    }
    // Text() keeps only the template itself, from its open paren to its close paren, with the
    // newline and its indent collapsed to one space.
    EXPECT_EQ("(osc pitch)", Signature::Parse("  (osc\n   pitch)  trailing").Text());
}

// These cases show how the marking works. A caret touching an argument's end still marks that
// argument, one inside the function name marks nothing, and strings, comments and quote forms each
// fill one argument. Repeats cycle: pwl's argument 4 maps to t2 and argument 5 to l2. A keyword or
// its prefix marks that keyword, and the slot after a keyword's value marks nothing.
TEST(Signature, MarksTheArgumentAtTheCaret) {
    struct Case {
        const char* templ;
        const char* script;
        const char* marked;  // "" for none
    };
    const Case cases[] = {
        {"(osc pitch [duration table phase])", "(osc ^", "pitch"},
        {"(osc pitch [duration table phase])", "(osc 60 ^", "duration"},
        {"(osc pitch [duration table phase])", "(osc 60^", "pitch"},
        {"(osc pitch [duration table phase])", "(osc 6^0 1)", "pitch"},
        {"(osc pitch [duration table phase])", "(o^sc 60)", ""},
        {"(osc pitch [duration table phase])", "(osc 60 1 *table* 90 ^", ""},
        {"(osc pitch [duration table phase])", "(osc (+ 1 2) \"s)\" ; c)\n ^", "table"},
        {"(osc pitch [duration table phase])", "(osc 'x #'y `(a ,b) ^", "phase"},
        {"(osc pitch [duration table phase])", "(osc #| (x |# 60 ^", "duration"},
        {"(osc pitch [duration table phase])", "(osc \"a\\\"b (\" ^", "duration"},
        {"(osc pitch [duration table phase])", "(osc #\\( #\\) ^", "table"},
        {"(pwl t1 l1 t2 l2 ... tn)", "(pwl 0 1 2 3 ^", "t2"},
        {"(pwl t1 l1 t2 l2 ... tn)", "(pwl 0 1 2 3 4 ^", "l2"},
        {"(seq beh1 [beh2 ...])", "(seq a b c d ^", "beh2"},
        {"(setq [sym expr]...)", "(setq a 1 b ^", "expr"},
        {"(funcall fun arg...)", "(funcall f 1 2 3 ^", "arg"},
        {"(f a &rest more)", "(f 1 2 3 ^", "more"},
        {"(s-save expression [maxlen] :format format :play play)", "(s-save s :play ^", ":play"},
        {"(s-save expression [maxlen] :format format :play play)", "(s-save s :fo^", ":format"},
        {"(s-save expression [maxlen] :format format :play play)", "(s-save s :play t ^", ""},
        {"(s-save expression [maxlen] :format format :play play)", "(s-save s ^", "maxlen"},
        {"(member expr list &key :test :test-not)", "(member x l :test-not ^", ":test-not"},
        {"(f a &key b (c 3))", "(f 1 :c ^", ":c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templ) + " at " + c.script);
        EXPECT_EQ(c.marked, Marked(c.templ, c.script));
    }
}

// Calls whose names fail the predicate are stepped over outward, and an inner form counts as one
// argument of the known call. A caret in a string or line comment finds nothing, while a block
// comment's parens are ignored. An unclosed call is still found, and a stray closer earlier does
// not hide a later call.
TEST(CallAtCaret, FindsTheInnermostKnownCallOutsideStringsAndComments) {
    struct Case {
        const char* script;
        const char* call;  // "" for none
        int argument;
    };
    const Case cases[] = {
        {"(osc (known 1 ^) 2)", "known", 1},
        {"(known (unknown 1 ^) 2)", "known", 0},
        {"(known (unknown (other ^)))", "known", 0},
        {"(known \"in a (string ^\")", "", 0},
        {"(known ; a comment ^\n)", "", 0},
        {"(known #| block (|# ^)", "known", 0},
        {"(known 1 2 ^", "known", 2},
        {"^(known)", "", 0},
        {"(known)^", "", 0},
        {"(known)) (known ^", "known", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string text = c.script;
        const size_t caret = text.find('^');
        // Without a marker the caret is put at the end of the text.
        if (caret != std::string::npos) {
            text.erase(caret, 1);
        }
        GapText kept;
        kept.Assign(std::wstring(text.begin(), text.end()));
        ParenMap openToClose, closeToOpen;
        ParenIndex index(openToClose, closeToOpen);
        index.Refresh(kept);
        const auto call =
            FindCallAt(kept, index, long(caret == std::string::npos ? text.size() : caret),
                       [](const std::string& name) { return name == "known"; });
        EXPECT_EQ(c.call, call ? call->name : "");
        // The argument index is checked only where a call is expected.
        if (call && *c.call) {
            EXPECT_EQ(c.argument, call->place.index);
        }
    }
}

TEST(CallAtCaret, ALongCallIsCountedUpToItsBound) {
    std::string text = "(known";
    // Three thousand arguments of the same word, the caret at the end of the last one, whose index
    // counts from zero to 2999.
    for (int i = 0; i < 3000; ++i) {
        text += " 12345";
    }
    GapText kept;
    kept.Assign(std::wstring(text.begin(), text.end()));
    ParenMap openToClose, closeToOpen;
    ParenIndex index(openToClose, closeToOpen);
    index.Refresh(kept);
    auto known = [](const std::string& name) { return name == "known"; };
    const auto counted = FindCallAt(kept, index, long(text.size()), known);
    ASSERT_TRUE(counted);
    EXPECT_EQ(2999, counted->place.index);
    // With the extra bounds 64 and 1000, the count is not carried out and the place is kUnknown;
    // ParamFor then marks no parameter.
    const auto bounded = FindCallAt(kept, index, long(text.size()), known, 64, 1000);
    ASSERT_TRUE(bounded);
    EXPECT_EQ(ArgumentPlace::kUnknown, bounded->place.index);
    EXPECT_EQ(-1, Signature::Parse("(known x...)").ParamFor(bounded->place));
}

}  // namespace
