// Completion of names at the caret: Ctrl+Space, or a pause after two characters of a name typed
// after '('. The list holds the names that start with what is typed, then those that contain
// it, the script's own first; choosing one puts it in place of what was typed, one undo step.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/intl.h>
#include <wx/textctrl.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "help/CallAtCaret.h"
#include "help/CompletionList.h"
#include "help/HelpState.h"
#include "help/HelpText.h"
#include "help/NyquistReference.h"
#include "help/ScriptDefinitions.h"

namespace {

// Rows shown at most: a list of names is filled in one go, and a longer one takes longer than
// a frame. A last row says how many more there are.
constexpr size_t kMaxRows = 100;
constexpr int kVisibleRows = 10;

std::string Lower(std::string s) {
    for (char& c : s) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The names for `typed`: the script's own first, then those the installed package knows; each
// those starting with it, then those holding it.
std::vector<CompletionList::Row> Candidates(const wxString& typed, const HelpState& help) {
    const std::string key = Lower(typed.utf8_string());
    std::vector<CompletionList::Row> rows;
    size_t more = 0;
    std::unordered_set<std::string> offered;
    auto offer = [&](const std::string& name, const wxString& shownName, const wxString& shown) {
        if (offered.insert(name).second) {
            if (rows.size() < kMaxRows) {
                rows.push_back({shownName, shown});
            } else {
                ++more;
            }
        }
    };
    // The script's own names: the definition that wins for each, in alphabetical order.
    std::vector<const ScriptDefinition*> own;
    for (const ScriptDefinition& def : help.definitions.All()) {
        if (def.name.find(key) != std::string::npos && help.definitions.Find(def.name) == &def) {
            own.push_back(&def);
        }
    }
    std::sort(own.begin(), own.end(), [](const ScriptDefinition* a, const ScriptDefinition* b) {
        return a->name < b->name;
    });
    for (const bool prefix : {true, false}) {
        for (const ScriptDefinition* def : own) {
            if ((def->name.compare(0, key.size(), key) == 0) != prefix) {
                continue;
            }
            if (rows.size() >= kMaxRows) {
                offer(def->name, {}, {});
                continue;
            }
            const Signature& signature = def->GetSignature();
            offer(def->name, FromManualText(signature.Empty() ? def->name : signature.Name()),
                  FromManualText(signature.Empty() ? def->header : signature.Text()));
        }
    }
    if (help.reference) {
        for (const NyquistReference::Entry* entry : help.reference->Complete(key, SIZE_MAX)) {
            offer(entry->name, FromManualText(entry->name),
                  FromManualText(entry->signature.Empty() ? entry->name : entry->signature.Text()));
        }
    }
    if (more > 0) {
        // Not a name: choosing it does nothing.
        rows.push_back({wxString(), wxString::Format(_("%zu more: type more of the name"), more)});
    }
    return rows;
}

// The name being typed: from its start to the caret; `from` is the caret if none.
wxString TypedName(NyqTextCtrl* editor, const GapText& text, long caret, long* from) {
    long to = caret;
    *from = caret;
    if (SymbolAround(text, caret, from, &to) && *from < caret) {
        return editor->GetRange(*from, caret);
    }
    *from = caret;
    return {};
}

// Where the list goes in `window`: under the line of the name being completed, starting where
// the name starts (above the line where the window ends first); as wide as a long signature and
// as high as its rows, within the window.
wxRect ListPlace(wxWindow* window, NyqTextCtrl* editor, CompletionList* list, long from,
                 size_t rows) {
    const wxSize room = window->GetClientSize();
    const int rowHeight = list->GetCharHeight() + 8;
    const int height = std::min(
        room.y, rowHeight * int(std::min<size_t>(std::max<size_t>(rows, 1), kVisibleRows)) + 8);
    const int width = std::min(room.x, std::max(360, list->GetCharWidth() * 64));
    wxPoint at = editor->PositionToCoords(from);
    if (at == wxDefaultPosition) {
        at = wxPoint(0, 0);
    }
    const wxPoint top = window->ScreenToClient(editor->ClientToScreen(at));
    const int lineHeight = editor->GetCharHeight() + 4;
    int y = top.y + lineHeight;
    if (y + height > room.y) {
        y = std::max(0, top.y - height);
    }
    const int x = std::max(0, std::min(top.x, room.x - width));
    return wxRect(x, y, width, height);
}

}  // namespace

void Kettova::OnCompleteName(wxCommandEvent&) {
    OpenCompletion(false);
}

void Kettova::OpenCompletion(bool automatic) {
    if (!mHelp) {
        return;
    }
    const ParenIndex* index = mScriptEditor->CurrentParenIndex();
    if (!index) {
        return;
    }
    const GapText& text = mScriptEditor->ScanText();
    const long caret = mScriptEditor->GetInsertionPoint();
    if (index->LexicalAt(text, caret) != ParenIndex::Lexical::Code) {
        if (!automatic) {
            TellInHintField(_("Names are not completed in a string or a comment."));
        }
        return;
    }
    long from = caret;
    const wxString typed = TypedName(mScriptEditor, text, caret, &from);
    if (mHelp->definitionsStale) {
        mHelp->RefreshDefinitions(mScriptEditor);
    }
    const NyquistReference& reference = mHelp->Reference();
    const std::vector<CompletionList::Row> rows = Candidates(typed, *mHelp);
    if (!reference.HasManual() && !reference.HasWordList() && !mHelp->toldMissing) {
        mHelp->toldMissing = true;
        TellInHintField(MissingReferenceMessage());
    }
    if (rows.empty()) {
        if (!automatic) {
            TellInHintField(wxString::Format(_("No name starts with or contains \"%s\"."), typed));
        }
        return;
    }
    if (automatic && rows.size() == 1 && rows[0].name.CmpNoCase(typed) == 0) {
        return;  // nothing to add
    }
    mHelp->completionFrom = from;
    if (!mHelp->list) {
        mHelp->list = new CompletionList(this, IDC_COMPLETION_LIST);
    }
    mHelp->list->Open(mScriptEditor, rows,
                      ListPlace(this, mScriptEditor, mHelp->list, from, rows.size()));
}

void Kettova::RefreshCompletion() {
    CompletionList* list = mHelp->list;
    const bool kept = mScriptEditor->CurrentParenIndex() != nullptr;
    const long caret = mScriptEditor->GetInsertionPoint();
    long from = caret;
    const wxString typed =
        kept ? TypedName(mScriptEditor, mScriptEditor->ScanText(), caret, &from) : wxString();
    if (!kept || typed.empty() || from != mHelp->completionFrom) {
        list->Close(true);
        return;
    }
    const std::vector<CompletionList::Row> rows = Candidates(typed, *mHelp);
    if (rows.empty()) {
        list->Close(true);
        return;
    }
    list->Fill(rows);
    list->SetSize(ListPlace(this, mScriptEditor, list, from, rows.size()));
}

void Kettova::OnCompletionPause(wxTimerEvent&) {
    if (mHelp && wxWindow::FindFocus() == mScriptEditor &&
        mScriptEditor->GetInsertionPoint() == mHelp->pauseCaret) {
        OpenCompletion(true);
    }
}

void Kettova::OnCompletionChosen(wxCommandEvent&) {
    if (!mHelp || !mHelp->list) {
        return;
    }
    const wxString name = mHelp->list->SelectedName();
    if (name.empty()) {
        return;  // the row that counts the names left out
    }
    mHelp->list->Close(true);
    const long caret = mScriptEditor->GetInsertionPoint();
    const long from = mHelp->completionFrom >= 0 && mHelp->completionFrom <= caret
                          ? mHelp->completionFrom
                          : caret;
    const long end = from + long(name.length());
    mHelp->noPauseAt = end;
    // One change of the program's: one undo step takes it back.
    mScriptEditor->Replace(from, caret, name);
    mScriptEditor->SetInsertionPoint(end);
}
