// The window's one event table, the edit commands and the rules that enable, check and mark
// menu items, tools and pane labels.
#include <algorithm>

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include "bench/Kettova.h"
#include "editor/CommentLines.h"
#include "editor/NyqTextCtrl.h"

// clang-format off
wxBEGIN_EVENT_TABLE(Kettova, wxFrame)
    EVT_CLOSE(Kettova::OnCloseWindow)
    EVT_ACTIVATE(Kettova::OnActivate)
    EVT_MOVE(Kettova::OnMove)
    EVT_SIZE(Kettova::OnSize)
    EVT_MENU(wxID_NEW, Kettova::OnFileNew)
    EVT_MENU(wxID_OPEN, Kettova::OnFileOpen)
    EVT_MENU(wxID_SAVE, Kettova::OnFileSave)
    EVT_MENU(wxID_SAVEAS, Kettova::OnFileSaveAs)
    EVT_MENU(wxID_REVERT_TO_SAVED, Kettova::OnFileRevert)
    EVT_MENU(IDM_AUTO_LOAD_LAST, Kettova::OnToggleAutoLoad)
    EVT_MENU(wxID_CLOSE, Kettova::OnCloseCommand)
    EVT_MENU(IDM_FILE_RELOAD, Kettova::OnFileReload)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, Kettova::OnOpenRecent)
    EVT_MENU(wxID_UNDO, Kettova::OnEditUndo)
    EVT_MENU(wxID_REDO, Kettova::OnEditRedo)
    EVT_MENU(wxID_CUT, Kettova::OnEditCut)
    EVT_MENU(wxID_COPY, Kettova::OnEditCopy)
    EVT_MENU(wxID_PASTE, Kettova::OnEditPaste)
    EVT_MENU(wxID_CLEAR, Kettova::OnEditClear)
    EVT_MENU(wxID_SELECTALL, Kettova::OnEditSelectAll)
    EVT_MENU(wxID_FIND, Kettova::OnFindCommand)
    EVT_MENU(wxID_REPLACE, Kettova::OnReplaceCommand)
    EVT_MENU(IDM_MATCHING_PAREN, Kettova::OnMatchingParen)
    EVT_MENU(IDM_TOP_SEXPR, Kettova::OnTopSexpr)
    EVT_MENU(IDM_HIGHER_SEXPR, Kettova::OnHigherSexpr)
    EVT_MENU(IDM_PREVIOUS_SEXPR, Kettova::OnPreviousSexpr)
    EVT_MENU(IDM_NEXT_SEXPR, Kettova::OnNextSexpr)
    EVT_MENU(IDM_AUTO_WRAP, Kettova::OnAutoWrap)
    EVT_MENU(IDM_SELECT_FONT, Kettova::OnSelectFont)
    EVT_MENU(IDM_SPLIT_VERTICAL, Kettova::OnSplitVertically)
    EVT_MENU(IDM_SPLIT_HORIZONTAL, Kettova::OnSplitHorizontally)
    EVT_MENU(IDM_SHOW_SCRIPT, Kettova::OnShowScript)
    EVT_MENU(IDM_SHOW_OUTPUT, Kettova::OnShowOutput)
    EVT_MENU(IDM_SMALL_ICONS, Kettova::OnSmallIcons)
    EVT_MENU(IDM_LARGE_ICONS, Kettova::OnLargeIcons)
    EVT_MENU(IDM_RUN_GO, Kettova::OnRunGo)
    EVT_MENU(IDM_RUN_STOP, Kettova::OnRunStop)
    EVT_MENU(IDM_NEXT_ERROR, Kettova::OnNextError)
    EVT_MENU(IDM_PREVIOUS_ERROR, Kettova::OnPreviousError)
    EVT_NYQ_LINE_CHOSEN(IDC_OUTPUT_TEXT, Kettova::OnOutputLineChosen)
    EVT_MENU(wxID_ABOUT, Kettova::OnShowAbout)
    // ---- plots ----
    EVT_MENU(IDM_SHOW_PLOTS, Kettova::OnShowPlots)
    // ---- evaluating one piece ----
    EVT_MENU(IDM_RUN_EVALUATE, Kettova::OnRunEvaluate)
    EVT_MENU(IDM_SHOW_VALUE, Kettova::OnShowValue)
    EVT_UPDATE_UI(IDM_RUN_EVALUATE, Kettova::OnUpdateEvaluateItems)
    EVT_UPDATE_UI(IDM_SHOW_VALUE, Kettova::OnUpdateEvaluateItems)
    EVT_CHAR_HOOK(Kettova::OnEvaluateKey)
    EVT_FIND(wxID_ANY, Kettova::OnFindDialogEvent)
    EVT_FIND_NEXT(wxID_ANY, Kettova::OnFindDialogEvent)
    EVT_FIND_REPLACE(wxID_ANY, Kettova::OnFindDialogEvent)
    EVT_FIND_REPLACE_ALL(wxID_ANY, Kettova::OnFindDialogEvent)
    EVT_FIND_CLOSE(wxID_ANY, Kettova::OnFindDialogEvent)
    // ---- help while writing, status bar: before the update rules (it skips) ----
    EVT_MENU(IDM_GO_TO_LINE, Kettova::OnGoToLine)
    // ---- comment lines ----
    EVT_MENU(IDM_COMMENT_LINES, Kettova::OnCommentLines)
    EVT_UPDATE_UI(IDM_COMMENT_LINES, Kettova::OnUpdateCommentLines)
    EVT_CHAR_HOOK(Kettova::OnCharHook)
    EVT_MENU(IDM_HELP_REFERENCE, Kettova::OnHelpReference)
    EVT_MENU(IDM_COMPLETE_NAME, Kettova::OnCompleteName)
    EVT_LISTBOX_DCLICK(IDC_COMPLETION_LIST, Kettova::OnCompletionChosen)
    EVT_TIMER(IDC_COMPLETION_PAUSE, Kettova::OnCompletionPause)
    EVT_TIMER(IDC_DEFINITIONS_PAUSE, Kettova::OnDefinitionsPause)
    EVT_TIMER(IDC_REFERENCE_WAIT, Kettova::OnReferenceWait)
    EVT_UPDATE_UI(IDM_HELP_REFERENCE, Kettova::OnUpdateHelpReference)
    EVT_UPDATE_UI(IDC_SCRIPT_TEXT, Kettova::OnUpdateCaretStatus)
    // ---- end of help while writing ----
    // ---- indentation ----
    EVT_MENU(IDM_REINDENT, Kettova::OnReindent)
    EVT_MENU(IDM_REINDENT_ALL, Kettova::OnReindentAll)
    EVT_MENU(IDM_AUTO_INDENT, Kettova::OnAutoIndent)
    EVT_UPDATE_UI(IDM_REINDENT, Kettova::OnUpdateIndentItems)
    EVT_UPDATE_UI(IDM_REINDENT_ALL, Kettova::OnUpdateIndentItems)
    EVT_UPDATE_UI(IDM_AUTO_INDENT, Kettova::OnUpdateIndentItems)
    EVT_TEXT(IDC_SCRIPT_TEXT, Kettova::OnScriptTextChanged)
    EVT_UPDATE_UI(wxID_SAVE, Kettova::OnUpdateFileItems)
    EVT_UPDATE_UI(wxID_SAVEAS, Kettova::OnUpdateFileItems)
    EVT_UPDATE_UI(wxID_REVERT_TO_SAVED, Kettova::OnUpdateFileItems)
    EVT_UPDATE_UI(wxID_UNDO, Kettova::OnUpdateUndo)
    EVT_UPDATE_UI(wxID_REDO, Kettova::OnUpdateRedo)
    EVT_UPDATE_UI(wxID_CUT, Kettova::OnUpdateCut)
    EVT_UPDATE_UI(wxID_COPY, Kettova::OnUpdateCopy)
    EVT_UPDATE_UI(wxID_PASTE, Kettova::OnUpdatePaste)
    EVT_UPDATE_UI(wxID_CLEAR, Kettova::OnUpdateClear)
    EVT_UPDATE_UI(IDM_SPLIT_HORIZONTAL, Kettova::OnUpdateViewItems)
    EVT_UPDATE_UI(IDM_SPLIT_VERTICAL, Kettova::OnUpdateViewItems)
    EVT_UPDATE_UI(IDM_SHOW_SCRIPT, Kettova::OnUpdateViewItems)
    EVT_UPDATE_UI(IDM_SHOW_OUTPUT, Kettova::OnUpdateViewItems)
    EVT_UPDATE_UI(IDM_RUN_GO, Kettova::OnUpdateRunItems)
    EVT_UPDATE_UI(IDM_NEXT_ERROR, Kettova::OnUpdateErrorItems)
    EVT_UPDATE_UI(IDM_PREVIOUS_ERROR, Kettova::OnUpdateErrorItems)
    EVT_UPDATE_UI(IDC_SCRIPT_TEXT, Kettova::OnUpdateScriptPane)
    EVT_UPDATE_UI(IDC_OUTPUT_TEXT, Kettova::OnUpdateOutputPane)
wxEND_EVENT_TABLE()
    // clang-format on

    // ---- edit commands ----

    NyqTextCtrl* Kettova::EditTarget() const {
    // The script editor only while it has the focus; with the focus in the output view or anywhere
    // else, edit commands and their update rules act on the output view.
    return wxWindow::FindFocus() == mScriptEditor ? mScriptEditor : mOutputView;
}

void Kettova::OnEditUndo(wxCommandEvent&) {
    EditTarget()->Undo();
}
void Kettova::OnEditRedo(wxCommandEvent&) {
    EditTarget()->Redo();
}
void Kettova::OnEditCut(wxCommandEvent&) {
    EditTarget()->Cut();
}
void Kettova::OnEditCopy(wxCommandEvent&) {
    EditTarget()->Copy();
}
void Kettova::OnEditPaste(wxCommandEvent&) {
    EditTarget()->Paste();
}
void Kettova::OnEditClear(wxCommandEvent&) {
    EditTarget()->Clear();
}
void Kettova::OnEditSelectAll(wxCommandEvent&) {
    // The (-1, -1) range selects the whole text.
    EditTarget()->SetSelection(-1, -1);
}

// Any change to the script marks the editor that sent it as modified and schedules a recovery
// copy; the cast skips an event object that is not a NyqTextCtrl.
void Kettova::OnScriptTextChanged(wxCommandEvent& event) {
    if (auto* editor = dynamic_cast<NyqTextCtrl*>(event.GetEventObject())) {
        editor->MarkDirty();
    }
    ScheduleRecoveryCopy();
    // Clears the remembered caret position, which dates from before this edit.
    mStatusCaret = -1;
    NoteScriptChanged();
}

// ---- S-expression moves: always on the script editor ----

void Kettova::OnMatchingParen(wxCommandEvent&) {
    // The S-expression moves ignore the focus and always act on the script editor, unlike the edit
    // commands.
    mScriptEditor->JumpToMatch();
}
void Kettova::OnTopSexpr(wxCommandEvent&) {
    mScriptEditor->JumpToTop();
}
void Kettova::OnHigherSexpr(wxCommandEvent&) {
    mScriptEditor->JumpToHigher();
}
void Kettova::OnPreviousSexpr(wxCommandEvent&) {
    mScriptEditor->JumpToPrevious();
}
void Kettova::OnNextSexpr(wxCommandEvent&) {
    mScriptEditor->JumpToNext();
}

// ---- go to line ----

void Kettova::OnGoToLine(wxCommandEvent&) {
    // At least 1, so an empty script still offers "1 to 1" rather than a range ending at 0.
    const long lines = std::max(1, mScriptEditor->GetNumberOfLines());
    long column = 0, line = 0;
    mScriptEditor->PositionToXY(mScriptEditor->GetInsertionPoint(), &column, &line);
    const wxString prompt = wxString::Format(_("Line number (1 to %ld):"), lines);
    // PositionToXY counts lines from 0, so a caret on the third line fills in "3".
    wxString answer = wxString::Format("%ld", line + 1);
    // The dialog comes back with the rejected answer filled in, until a valid number is given or
    // it is cancelled.
    for (;;) {
        wxTextEntryDialog ask(this, prompt, _("Go to Line"), answer);
        if (ask.ShowModal() != wxID_OK) {
            return;
        }
        answer = ask.GetValue();
        long wanted = 0;
        // Strip returns a trimmed copy: " 12 " is accepted, while 0 or any number above the line
        // count is rejected and shown as it was typed.
        if (answer.Strip(wxString::both).ToLong(&wanted) && wanted >= 1 && wanted <= lines) {
            // Column 0 of the zero-based line is its first character; the editor takes the focus
            // before the caret moves so that the caret is shown there.
            const long pos = mScriptEditor->XYToPosition(0, wanted - 1);
            mScriptEditor->SetFocus();
            mScriptEditor->SetInsertionPoint(pos);
            mScriptEditor->ShowPosition(pos);
            return;
        }
        wxMessageBox(wxString::Format(_("\"%s\" is no line of the script: enter a number from 1 to "
                                        "%ld."),
                                      answer, lines),
                     _("Go to Line"), wxOK | wxICON_ERROR, this);
    }
}

// ---- comment lines ----

void Kettova::OnCommentLines(wxCommandEvent&) {
    NyqTextCtrl* editor = mScriptEditor;
    // A read-only editor is left untouched; the same condition disables the menu item.
    if (!editor->IsEditable()) {
        return;
    }
    const GapText& text = editor->ScanText();
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    const long caretPos = editor->GetInsertionPoint();
    const long length = long(text.Length());
    // Clamping keeps 0 <= from <= to <= length even for a selection reported outside the text.
    from = std::clamp(from, 0L, length);
    to = std::clamp(to, from, length);
    // A selection that ends at the start of a line does not take that line in.
    long last = to > from && text.At(size_t(to - 1)) == '\n' ? to - 1 : to;
    long start = from;
    // `start` moves back to just after the previous newline and `end` forward to the next newline,
    // not including it; for the example above that gives 0 and 3, the text "a\nb".
    while (start > 0 && text.At(size_t(start - 1)) != '\n') {
        --start;
    }
    long end = std::max(last, start);
    while (end < length && text.At(size_t(end)) != '\n') {
        ++end;
    }
    const wxString lines = editor->GetRange(start, end);
    // The caret is clamped into the lines and made relative to them so ToggleLineComments can
    // shift it as markers are added or removed.
    long caret = std::clamp(caretPos, start, end) - start;
    const std::wstring toggled =
        ToggleLineComments(std::wstring_view(lines.wc_str(), lines.length()), &caret);
    // When toggling changes nothing, nothing is replaced, so the script is neither edited nor
    // marked modified.
    if (toggled == std::wstring_view(lines.wc_str(), lines.length())) {
        return;
    }
    // One replacement: one step of Undo.
    editor->Replace(start, end, wxString(toggled));
    // A selection is widened to cover all the toggled lines; a bare caret goes where
    // ToggleLineComments moved it.
    if (from != to) {
        editor->SetSelection(start, start + long(toggled.size()));
    } else {
        editor->SetInsertionPoint(start + caret);
    }
}

// GTK's text view takes Ctrl+; for its emoji chooser before the menu sees it: the window takes
// the key first.
void Kettova::OnCharHook(wxKeyEvent& event) {
    // Only Ctrl alone with ';' is taken; the update-UI rule for the item is asked first, so the
    // key works exactly when the menu item is enabled, or when no rule set the state.
    if (event.GetKeyCode() == ';' && event.GetModifiers() == wxMOD_CONTROL) {
        wxUpdateUIEvent state(IDM_COMMENT_LINES);
        state.SetEventObject(this);
        ProcessWindowEvent(state);
        if (!state.GetSetEnabled() || state.GetEnabled()) {
            wxCommandEvent command(wxEVT_MENU, IDM_COMMENT_LINES);
            command.SetEventObject(this);
            ProcessWindowEvent(command);
        }
        // Returning without Skip swallows the key, so the text view never sees it.
        return;
    }
    // Every other key goes on to the usual handlers.
    event.Skip();
}

void Kettova::OnUpdateCommentLines(wxUpdateUIEvent& event) {
    event.Enable(mScriptEditor->GetParent()->IsShown() && mScriptEditor->IsEditable());
}

// ---- update rules ----

void Kettova::OnUpdateFileItems(wxUpdateUIEvent& event) {
    // Revert needs unsaved changes; Save and Save As need text or changes, so a script emptied by
    // editing can still be saved.
    if (event.GetId() == wxID_REVERT_TO_SAVED) {
        event.Enable(mScriptEditor->IsModified());
    } else {
        event.Enable(mScriptEditor->GetLastPosition() > 0 || mScriptEditor->IsModified());
    }
}

void Kettova::OnUpdateUndo(wxUpdateUIEvent& event) {
    event.Enable(EditTarget()->CanUndo());
}
void Kettova::OnUpdateRedo(wxUpdateUIEvent& event) {
    event.Enable(EditTarget()->CanRedo());
}
void Kettova::OnUpdateCut(wxUpdateUIEvent& event) {
    event.Enable(EditTarget()->CanCut());
}
void Kettova::OnUpdateCopy(wxUpdateUIEvent& event) {
    event.Enable(EditTarget()->CanCopy());
}
void Kettova::OnUpdatePaste(wxUpdateUIEvent& event) {
    event.Enable(EditTarget()->CanPaste());
}

void Kettova::OnUpdateClear(wxUpdateUIEvent& event) {
    // Clear is offered only while the output view has the focus, and EditTarget then returns that
    // view, so the script editor is never cleared by this command.
    event.Enable(wxWindow::FindFocus() == mOutputView);
}

// Whichever of the four view items asks, all view items on the menu bar are set at once; without a
// menu bar nothing is changed.
void Kettova::OnUpdateViewItems(wxUpdateUIEvent&) {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) {
        return;
    }
    const bool split = mPaneSplitter->IsSplit();
    const int mode = mPaneSplitter->GetSplitMode();
    // Only the split direction already in use is disabled; while unsplit, both directions are
    // offered.
    bar->Enable(IDM_SPLIT_VERTICAL, !(split && mode == wxSPLIT_VERTICAL));
    bar->Enable(IDM_SPLIT_HORIZONTAL, !(split && mode == wxSPLIT_HORIZONTAL));
    // A pane counts as shown when the control's parent is shown.
    bar->Check(IDM_SHOW_SCRIPT, mScriptEditor->GetParent()->IsShown());
    bar->Check(IDM_SHOW_OUTPUT, mOutputView->GetParent()->IsShown());
    bar->Check(IDM_LARGE_ICONS, mUseLargeIcons);
    bar->Check(IDM_SMALL_ICONS, !mUseLargeIcons);
}

// Puts the "*" on the label of the pane whose control has the focus, and takes it off the
// other; with the focus elsewhere both labels stay, so the marker shows the pane used last.
void Kettova::MarkFocusedPane(wxStaticBox* group, const wxString& label, wxWindow* control,
                              wxStaticBox* other, const wxString& otherLabel) {
    if (!group || !control || wxWindow::FindFocus() != control) {
        return;
    }
    // The star is added only to a bare label, so repeated updates do not stack stars: "Script"
    // becomes "Script*" and the other label goes back to "Output".
    if (group->GetLabel() == label) {
        group->SetLabel(label + "*");
        other->SetLabel(otherLabel);
    }
}

void Kettova::OnUpdateScriptPane(wxUpdateUIEvent&) {
    MarkFocusedPane(mScriptGroup, _("Script"), mScriptEditor, mOutputGroup, _("Output"));
}

void Kettova::OnUpdateOutputPane(wxUpdateUIEvent&) {
    MarkFocusedPane(mOutputGroup, _("Output"), mOutputView, mScriptGroup, _("Script"));
}
