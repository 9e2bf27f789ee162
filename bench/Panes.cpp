// The splitter with the script and output panes, and the view commands that rearrange them.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>

#include "bench/Kettova.h"
#include "editor/NyqTextCtrl.h"
#include "host/Accessibility.h"
#include "host/ShuttleGui.h"

namespace {

constexpr long kScriptStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;
constexpr long kOutputStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP;

// A pane's text control, named for the headless run and for screen readers.
NyqTextCtrl* MakePaneText(wxWindow* pane, const wxString& label, const char* name, wxWindowID id,
                          long style) {
    auto* text = new NyqTextCtrl(pane, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    text->SetName(name);
    // The box's label is drawn beside the control, not tied to it: a screen reader learns the
    // control's name only from the control itself.
    SetAccessibleName(text, label);
    return text;
}

// One pane: a panel whose vertical sizer holds a labelled box around the text control.
NyqTextCtrl* BuildPane(wxWindow* splitter, const wxString& label, const char* name, wxWindowID id,
                       long style, wxStaticBox*& group) {
    auto* pane = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN);
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    pane->SetSizer(paneSizer);
    group = new wxStaticBox(pane, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0);
    auto* boxSizer = new wxStaticBoxSizer(group, wxVERTICAL);
    paneSizer->Add(boxSizer, 1, wxEXPAND, 0);
    NyqTextCtrl* text = MakePaneText(pane, label, name, id, style);
    boxSizer->Add(text, 1, wxEXPAND, 0);
    return text;
}

}  // namespace

long Kettova::ScriptEditorStyle() const {
    return mWrapLines ? kScriptStyle : (kScriptStyle | wxTE_DONTWRAP);
}

void Kettova::BuildPanes(ShuttleGui& S) {
    S.StartHorizontalLay(wxEXPAND, 1);

    mPaneSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxSP_3DSASH | wxSP_LIVE_UPDATE, "splitter");
    mScriptEditor = BuildPane(mPaneSplitter, _("Script"), kScriptEditorName, IDC_SCRIPT_TEXT,
                              ScriptEditorStyle(), mScriptGroup);
    mOutputView = BuildPane(mPaneSplitter, _("Output"), kOutputViewName, IDC_OUTPUT_TEXT,
                            kOutputStyle, mOutputGroup);

    wxWindow* scriptPane = mScriptEditor->GetParent();
    wxWindow* outputPane = mOutputView->GetParent();
    if (mSplitOrientation == wxSPLIT_HORIZONTAL) {
        mPaneSplitter->SplitHorizontally(scriptPane, outputPane, 300);
    } else if (mSplitOrientation == wxSPLIT_VERTICAL) {
        mPaneSplitter->SplitVertically(scriptPane, outputPane, 300);
    } else {
        mPaneSplitter->Initialize(mScriptShown ? scriptPane : outputPane);
        (mScriptShown ? outputPane : scriptPane)->Hide();
    }
    mPaneSplitter->SetMinimumPaneSize(50);

    S.AddSpace(5, 1);
    S.Prop(1);
    S.AddWindow(mPaneSplitter, wxEXPAND);
    S.AddSpace(5, 1);
    mPaneSplitter->SetMinSize(wxSize(600, 400));

    S.EndHorizontalLay();
    S.AddSpace(1, 5);
}

void Kettova::SplitPanes(int mode) {
    wxWindow* scriptPane = mScriptEditor->GetParent();
    wxWindow* outputPane = mOutputView->GetParent();
    if (mode == wxSPLIT_VERTICAL) {
        mPaneSplitter->SplitVertically(scriptPane, outputPane, 0);
    } else {
        mPaneSplitter->SplitHorizontally(scriptPane, outputPane, 0);
    }
}

void Kettova::OnSplitVertically(wxCommandEvent&) {
    if (mPaneSplitter->IsSplit()) {
        mPaneSplitter->Unsplit();
    }
    SplitPanes(wxSPLIT_VERTICAL);
}

void Kettova::OnSplitHorizontally(wxCommandEvent&) {
    if (mPaneSplitter->IsSplit()) {
        mPaneSplitter->Unsplit();
    }
    SplitPanes(wxSPLIT_HORIZONTAL);
}

// Shows or hides one pane. Hiding remembers the split mode, so that showing the pane again
// splits the same way; the one visible pane is never hidden.
void Kettova::ShowPane(wxWindow* pane, bool show) {
    if (show) {
        if (!mPaneSplitter->IsSplit()) {
            SplitPanes(mSplitOrientation == wxSPLIT_VERTICAL ? wxSPLIT_VERTICAL
                                                             : wxSPLIT_HORIZONTAL);
        }
    } else if (mPaneSplitter->IsSplit()) {
        mSplitOrientation = mPaneSplitter->GetSplitMode();
        mPaneSplitter->Unsplit(pane);
    }
}

void Kettova::OnShowScript(wxCommandEvent& event) {
    ShowPane(mScriptEditor->GetParent(), event.IsChecked());
}

void Kettova::OnShowOutput(wxCommandEvent& event) {
    ShowPane(mOutputView->GetParent(), event.IsChecked());
}

void Kettova::OnAutoWrap(wxCommandEvent& event) {
    mWrapLines = event.IsChecked();

    wxWindow* pane = mScriptEditor->GetParent();
    const wxString text = mScriptEditor->GetValue();
    const bool hadFocus = wxWindow::FindFocus() == mScriptEditor;
    const long insertion = mScriptEditor->GetInsertionPoint();
    long from = 0;
    long to = 0;
    mScriptEditor->GetSelection(&from, &to);
    const bool modified = mScriptEditor->IsModified();

    wxSizer* sizer = mScriptEditor->GetContainingSizer();
    sizer->Detach(mScriptEditor);
    // An open find dialog searching the script goes on searching the new editor.
    const bool findInScript = mFindTarget == mScriptEditor;
    const bool autoIndent = mScriptEditor->AutoIndent();
    delete mScriptEditor;

    mScriptEditor =
        MakePaneText(pane, _("Script"), kScriptEditorName, IDC_SCRIPT_TEXT, ScriptEditorStyle());
    mScriptEditor->SetAutoIndent(autoIndent);
    sizer->Add(mScriptEditor, 1, wxEXPAND, 0);
    sizer->Layout();
    if (findInScript) {
        mFindTarget = mScriptEditor;
    }

    // The new control gets the script font before the text arrives, so all of it is in it.
    wxTextAttr attr;
    attr.SetFont(mScriptFont);
    mScriptEditor->SetDefaultStyle(attr);
    mScriptEditor->ChangeValue(text);
    mScriptEditor->SetStyle(0, mScriptEditor->GetLastPosition(), attr);
    // The same text: the locations of errors stay where they were.
    mScriptEditor->TrackRanges(&mErrorRanges);
    mScriptEditor->SetInsertionPoint(insertion);
    mScriptEditor->SetSelection(from, to);
    // ChangeValue raises no text event, so the paren index is rebuilt here; MarkDirty also
    // sets the modified flag, which then takes the old editor's value.
    mScriptEditor->MarkDirty();
    if (!modified) {
        mScriptEditor->DiscardEdits();
    }
    if (hadFocus) {
        mScriptEditor->SetFocus();
    }
}
