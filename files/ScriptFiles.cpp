// Script files: the unsaved-changes question, the title, loading and the file commands.
#include <algorithm>

#include <wx/filedlg.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "bench/Kettova.h"
#include "bench/Settings.h"
#include "editor/NyqTextCtrl.h"
#include "files/FileNotice.h"
#include "files/RecentFiles.h"
#include "files/Recovery.h"
#include "files/ScriptText.h"

namespace {

wxString ScriptWildcard() {
    return _("Nyquist scripts (*.ny)|*.ny|Lisp scripts (*.lsp)|*.lsp|All files|*");
}

// A reason ("the file cannot be written (Permission denied)") as a line of its own.
wxString AsSentence(const wxString& reason) {
    if (reason.empty()) {
        return reason;
    }
    return reason.Left(1).Upper() + reason.Mid(1) + ".";
}

// What the window says once about a file it could not take byte for byte as UTF-8.
wxString NoticeFor(const wxString& name, const DecodeReport& report) {
    if (report.format.encoding == TextEncoding::Latin1) {
        return wxString::Format(
            _("\"%s\" is not UTF-8 text: it was read as Latin-1 (ISO-8859-1) and Save writes "
              "it back as Latin-1."),
            name);
    }
    if (report.replacedBytes > 0) {
        return wxString::Format(
            wxPLURAL("\"%s\" is not valid UTF-8: %lu byte was read as a Latin-1 character. "
                     "Save writes the script as UTF-8.",
                     "\"%s\" is not valid UTF-8: %lu bytes were read as Latin-1 characters. "
                     "Save writes the script as UTF-8.",
                     report.replacedBytes),
            name, static_cast<unsigned long>(report.replacedBytes));
    }
    return wxString();
}

// Sets a flag for its lifetime.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~FlagScope() { mFlag = mWas; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& mFlag;
    bool mWas;
};

}  // namespace

bool Kettova::Validate() {
    if (!mScriptEditor->IsModified()) {
        return true;
    }
    // An empty untitled script has nothing to lose; an emptied file has: its text.
    if (mScriptEditor->GetLastPosition() == 0 && !EditorHoldsNamedFile()) {
        return true;
    }
    const int answer = wxMessageBox(_("Code has been modified.  Are you sure?"), _("Warning"),
                                    wxYES_NO | wxICON_QUESTION, this);
    return answer != wxNO;
}

void Kettova::UpdateTitle() {
    const wxString name =
        mScriptFile.GetFullName().empty() ? _("Untitled") : mScriptFile.GetFullName();
    SetTitle(_("Kettova - ") + name);
}

bool Kettova::EditorHoldsNamedFile() const {
    return mEditorHoldsFile && !mScriptFile.GetFullName().empty();
}

// Reads the file first and changes nothing unless it could be read: a file that cannot be read
// is never half-opened, and the next Save cannot write the editor's text over a file the user
// never saw.
bool Kettova::LoadScriptFile(wxString* reason) {
    if (mScriptFile.GetFullName().empty()) {
        return false;
    }
    wxString text;
    DecodeReport report;
    FileStamp stamp;
    if (!ReadScriptFile(mScriptFile.GetFullPath(), &text, reason, &report, &stamp)) {
        return false;
    }
    KeepDiskStamp(stamp);
    // SetValue raises the text event that marks the editor modified and rebuilds its paren
    // index; a freshly loaded script then counts as unmodified.
    mScriptEditor->SetValue(text);
    mScriptEditor->DiscardEdits();
    mScriptFormat = report.format;
    mEditorHoldsFile = true;
    RemoveRecoveryCopy();
    const wxString notice = NoticeFor(mScriptFile.GetFullName(), report);
    if (notice.empty()) {
        DismissFileNotice();
    } else {
        ShowFileNotice(notice);
    }
    return true;
}

// At start-up the window is not even shown yet: a last file that cannot be loaded is told in
// the notice line, not in a box.
void Kettova::LoadLastScriptFile() {
    wxString reason;
    if (!LoadScriptFile(&reason)) {
        ShowFileNotice(wxString::Format(
            _("The last script \"%s\" was not loaded: %s. Revert to Saved tries again."),
            mScriptFile.GetFullPath(), reason));
    }
}

void Kettova::ShowFileNotice(const wxString& text, bool reload) {
    if (!mFileNotice) {
        mFileNotice = new FileNotice(this);
        GetSizer()->Insert(0, mFileNotice, 0, wxEXPAND);
    }
    if (reload && !mFileNotice->HasButtonId(IDM_FILE_RELOAD)) {
        mFileNotice->AddButton(IDM_FILE_RELOAD, _("&Reload"));
    } else if (!reload && mFileNotice->HasButtonId(IDM_FILE_RELOAD)) {
        mFileNotice->RemoveButton(IDM_FILE_RELOAD);
    }
    mDiskNotice = false;
    if (text == mFileNoticeText && mFileNotice->IsShown()) {
        return;
    }
    mFileNoticeText = text;
    mFileNotice->ShowMessage(text, wxICON_INFORMATION);
}

void Kettova::DismissFileNotice() {
    mDiskNotice = false;
    mFileNoticeText.clear();
    if (mFileNotice && mFileNotice->IsShown()) {
        mFileNotice->Dismiss();
    }
}

bool Kettova::SaveScriptTo(const wxString& path, bool overwriting) {
    // No look at the file on the way may read it into the editor meanwhile.
    const FlagScope saving(mCheckingDisk);
    const wxString text = mScriptEditor->GetValue();
    TextFormat format = mScriptFormat;
    if (!CanEncode(std::wstring_view(text.wc_str(), text.length()), format)) {
        const int answer = wxMessageBox(
            _("The script was read as Latin-1 (ISO-8859-1), which cannot hold some of the "
              "characters it now has.\nSave it as UTF-8 instead?"),
            _("Warning"), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES) {
            return false;
        }
        format = TextFormat{TextEncoding::Utf8, false, format.lineEnd};
    }
    // Right before the write: whatever the questions before took, the file is as it is now.
    if (overwriting) {
        switch (AskBeforeOverwriting()) {
            case OverwriteAnswer::Write:
                break;
            case OverwriteAnswer::SaveAs:
                return SaveScriptAs();
            case OverwriteAnswer::Cancel:
                return false;
        }
    }
    wxString reason;
    FileStamp stamp;
    if (!WriteScriptFile(path, text, &reason, format, &stamp)) {
        wxMessageBox(_("Script was not saved.") + "\n" + AsSentence(reason), _("Warning"),
                     wxICON_EXCLAMATION, this);
        return false;
    }
    KeepDiskStamp(stamp);
    mScriptFormat = format;
    mEditorHoldsFile = true;
    mScriptEditor->DiscardEdits();
    NoteRecentFile(path);
    RemoveRecoveryCopy();
    DismissFileNotice();
    return true;
}

void Kettova::OnFileNew(wxCommandEvent&) {
    if (!Validate()) {
        return;
    }
    // The folder stays: it is where the next Open dialog starts.
    mScriptFile.SetFullName(wxEmptyString);
    // One text change however long the history, which starts afresh: nothing to undo.
    mScriptEditor->SetValue(wxEmptyString);
    mScriptEditor->DiscardEdits();
    mScriptFormat = TextFormat();
    mEditorHoldsFile = false;
    KeepDiskStamp(FileStamp());
    RemoveRecoveryCopy();
    DismissFileNotice();
    UpdateTitle();
}

void Kettova::OnFileOpen(wxCommandEvent&) {
    if (mScriptEditor->IsModified() && !Validate()) {
        return;
    }
    wxFileDialog dialog(this, _("Load Nyquist script"), mScriptFile.GetPath(wxPATH_GET_VOLUME),
                        wxEmptyString, ScriptWildcard(), wxFD_OPEN | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    const wxString path = dialog.GetPath();
    const wxFileName previous = mScriptFile;
    mScriptFile = wxFileName(path);
    wxString reason;
    if (!LoadScriptFile(&reason)) {
        mScriptFile = previous;
        wxMessageBox(wxString::Format(_("The script \"%s\" was not opened: %s."), path, reason),
                     _("Warning"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    Write(settings::Path, mScriptFile.GetFullPath());
    UpdateTitle();
    NoteRecentFile(mScriptFile.GetFullPath());
}

void Kettova::OnFileSave(wxCommandEvent& event) {
    // A named file whose text the editor never held (it was not loaded, or could not be) is
    // written only through the Save As dialog, whose overwrite question guards it.
    if (!EditorHoldsNamedFile()) {
        OnFileSaveAs(event);
        return;
    }
    SaveScriptTo(mScriptFile.GetFullPath(), true);
}

void Kettova::OnFileSaveAs(wxCommandEvent&) {
    SaveScriptAs();
}

bool Kettova::SaveScriptAs() {
    // The dialog opens in the script's folder and proposes its name, so that saving a copy
    // beside it takes one change of name.
    wxFileDialog dialog(this, _("Save Nyquist script"), mScriptFile.GetPath(wxPATH_GET_VOLUME),
                        mScriptFile.GetFullName(), ScriptWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    // The chosen file is taken before the save is tried: after a failure the next Save tries
    // it again, and the title names it, since that is the file the next Save writes. Its
    // overwrite question was asked; a file there is not one the editor has read.
    mScriptFile = wxFileName(dialog.GetPath());
    Write(settings::Path, mScriptFile.GetFullPath());
    mEditorHoldsFile = true;
    KeepDiskStamp(FileStamp());
    UpdateTitle();
    return SaveScriptTo(mScriptFile.GetFullPath());
}

void Kettova::OnFileRevert(wxCommandEvent&) {
    if (mScriptFile.GetFullName().empty()) {
        return;
    }
    if (!Validate()) {
        return;
    }
    wxString reason;
    if (!LoadScriptFile(&reason)) {
        wxMessageBox(wxString::Format(_("The script \"%s\" was not read again: %s.\nThe editor "
                                        "keeps its text."),
                                      mScriptFile.GetFullPath(), reason),
                     _("Warning"), wxOK | wxICON_EXCLAMATION, this);
    }
}

void Kettova::OnToggleAutoLoad(wxCommandEvent& event) {
    mAutoLoadLast = event.IsChecked();
}

void Kettova::OnCloseCommand(wxCommandEvent&) {
    Close(false);
}

// ---- File > Open Recent ----

void Kettova::NoteRecentFile(const wxString& path) {
    std::vector<wxString> paths = ParseRecentFiles(Read(settings::RecentFiles));
    AddRecentFile(paths, path);
    Write(settings::RecentFiles, FormatRecentFiles(paths));
    FillRecentMenu();
}

void Kettova::ForgetRecentFile(const wxString& path) {
    std::vector<wxString> paths = ParseRecentFiles(Read(settings::RecentFiles));
    if (RemoveRecentFile(paths, path)) {
        Write(settings::RecentFiles, FormatRecentFiles(paths));
    }
    FillRecentMenu();
}

void Kettova::FillRecentMenu() {
    if (!mRecentMenu) {
        return;
    }
    while (mRecentMenu->GetMenuItemCount() > 0) {
        mRecentMenu->Destroy(mRecentMenu->FindItemByPosition(0));
    }
    const std::vector<wxString> paths = ParseRecentFiles(Read(settings::RecentFiles));
    const std::vector<wxString> labels = RecentFileLabels(paths);
    for (size_t i = 0; i < labels.size(); ++i) {
        // The full path as the item's help: the status bar shows it as the item is chosen.
        mRecentMenu->Append(wxID_FILE1 + static_cast<int>(i), labels[i], paths[i]);
    }
    if (wxMenu* file = mRecentMenu->GetParent()) {
        file->Enable(IDM_OPEN_RECENT, !paths.empty());
    }
}

void Kettova::OnOpenRecent(wxCommandEvent& event) {
    const std::vector<wxString> paths = ParseRecentFiles(Read(settings::RecentFiles));
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= paths.size()) {
        return;
    }
    const wxString path = paths[index];
    // A file gone is said before the question about the editor's text, which it would not
    // replace anyway.
    if (!wxFileName::Exists(path)) {
        ForgetRecentFile(path);
        wxMessageBox(wxString::Format(_("The script \"%s\" is no longer there; it is taken off "
                                        "the recent scripts."),
                                      path),
                     _("Warning"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (mScriptEditor->IsModified() && !Validate()) {
        return;
    }
    const wxFileName previous = mScriptFile;
    mScriptFile = wxFileName(path);
    wxString reason;
    if (!LoadScriptFile(&reason)) {
        mScriptFile = previous;
        ForgetRecentFile(path);
        wxMessageBox(wxString::Format(_("The script \"%s\" was not opened: %s.\nIt is taken off "
                                        "the recent scripts."),
                                      path, reason),
                     _("Warning"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    Write(settings::Path, mScriptFile.GetFullPath());
    UpdateTitle();
    NoteRecentFile(path);
}

// ---- another program's changes to the script's file ----

void Kettova::KeepDiskStamp(const FileStamp& stamp) {
    if (!mDiskStamp) {
        mDiskStamp = std::make_shared<FileStamp>();
    }
    *mDiskStamp = stamp;
}

void Kettova::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) {
        CheckScriptFile();
    }
}

void Kettova::CheckScriptFile() {
    // Only a file the editor read or wrote is looked at: one it never saw is asked about at Save.
    if (mCheckingDisk || IsBeingDeleted() || !EditorHoldsNamedFile() || !mDiskStamp ||
        !mDiskStamp->known) {
        return;
    }
    const FlagScope looking(mCheckingDisk);
    const wxString name = mScriptFile.GetFullName();
    wxString reason;
    switch (CompareWithDisk(mScriptFile.GetFullPath(), mDiskStamp.get(), &reason)) {
        case DiskChange::Same:
            if (mDiskNotice) {
                DismissFileNotice();
            }
            return;
        case DiskChange::Changed:
            if (!mScriptEditor->IsModified()) {
                // Nothing to lose: the editor reads the file again, the caret staying put.
                const long caret = mScriptEditor->GetInsertionPoint();
                if (LoadScriptFile(&reason)) {
                    mScriptEditor->SetInsertionPoint(
                        std::min(caret, mScriptEditor->GetLastPosition()));
                    return;
                }
                ShowFileNotice(
                    wxString::Format(
                        _("The file \"%s\" has changed on disk and cannot be read again: %s."),
                        name, reason),
                    true);
            } else {
                ShowFileNotice(wxString::Format(_("The file \"%s\" has changed on disk."), name),
                               true);
            }
            break;
        case DiskChange::Vanished:
            // Its text is now only here: the window asks before it goes, and a crash keeps it.
            if (!mScriptEditor->IsModified()) {
                mScriptEditor->MarkDirty();
                WriteRecoveryCopy();
            }
            ShowFileNotice(wxString::Format(
                _("The file \"%s\" is no longer on disk. Save writes it again."), name));
            break;
        case DiskChange::NotAFile:
            ShowFileNotice(wxString::Format(_("The file \"%s\" is no longer a file on disk (%s). "
                                              "Save As writes the text elsewhere."),
                                            name, reason));
            break;
        case DiskChange::Unreadable:
            ShowFileNotice(wxString::Format(_("The file \"%s\" cannot be read any more: %s. Save "
                                              "asks before writing over it."),
                                            name, reason));
            break;
    }
    mDiskNotice = true;
}

Kettova::OverwriteAnswer Kettova::AskBeforeOverwriting() {
    const wxString path = mScriptFile.GetFullPath();
    FileStamp known = mDiskStamp ? *mDiskStamp : FileStamp();
    wxString reason;
    DiskChange change = CompareWithDisk(path, &known, &reason);
    for (;;) {
        // A file gone is written again; nothing can be written over a folder, and the write
        // says so.
        if (change == DiskChange::Same || change == DiskChange::Vanished ||
            change == DiskChange::NotAFile) {
            KeepDiskStamp(known);
            return OverwriteAnswer::Write;
        }
        // What the question is about: the file as it is now.
        FileStamp asked;
        StampFile(path, &asked);
        const wxString what =
            change == DiskChange::Changed
                ? wxString::Format(_("The file \"%s\" has changed on disk since the editor last "
                                     "read or saved it."),
                                   mScriptFile.GetFullName())
                : wxString::Format(_("The file \"%s\" cannot be read any more: %s."),
                                   mScriptFile.GetFullName(), reason);
        wxMessageDialog question(
            this,
            what + "\n" +
                _("Overwrite it with the text here, save the text under another name, or cancel?"),
            _("Warning"), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_EXCLAMATION);
        question.SetYesNoCancelLabels(_("&Overwrite"), _("Save &As..."), _("Cancel"));
        const int answer = question.ShowModal();
        if (answer == wxID_NO) {
            return OverwriteAnswer::SaveAs;
        }
        if (answer != wxID_YES) {
            return OverwriteAnswer::Cancel;
        }
        // A change while the question was open is not what the answer was about.
        const DiskChange now = CompareWithDisk(path, &asked, &reason);
        if (now == DiskChange::Same || now == DiskChange::Vanished ||
            (!asked.known && now == DiskChange::Unreadable)) {
            return OverwriteAnswer::Write;
        }
        change = now;
    }
}

void Kettova::OnFileReload(wxCommandEvent&) {
    if (!Validate()) {
        return;
    }
    wxString reason;
    if (!LoadScriptFile(&reason)) {
        ShowFileNotice(wxString::Format(_("The file \"%s\" cannot be read again: %s."),
                                        mScriptFile.GetFullName(), reason),
                       true);
        mDiskNotice = true;
    }
}
