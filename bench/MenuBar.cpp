// The menu bar and the toolbar.
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "bench/Kettova.h"
#include "bench/ToolImages.h"
#include "editor/NyqTextCtrl.h"

// The bar and its menus become the frame's once SetMenuBar runs. Text after a tab in a label is
// the item's accelerator. Check items take their first state from fields the constructor has
// already set.
void Kettova::BuildMenuBar() {
    auto* bar = new wxMenuBar;

    // The File menu's labels are not translated.
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tCtrl+N", wxEmptyString);
    file->Append(wxID_OPEN, "&Open...\tCtrl+O", wxEmptyString);
    // The submenu is kept in mRecentMenu so FillRecentMenu can fill it at the end of this method
    // and again later.
    mRecentMenu = new wxMenu;
    file->Append(IDM_OPEN_RECENT, "Open Rec&ent", mRecentMenu);
    file->Append(wxID_SAVE, "&Save...\tCtrl+S", wxEmptyString);
    file->Append(wxID_SAVEAS, "Save &As...\tCtrl+Shift+S", wxEmptyString);
    file->AppendSeparator();
    file->Append(wxID_REVERT_TO_SAVED, "&Revert to Saved", wxEmptyString);
    file->AppendSeparator();
    // Starts from the auto-load setting read in the constructor, and OnToggleAutoLoad changes it
    // from then on.
    file->AppendCheckItem(IDM_AUTO_LOAD_LAST, "Auto &Load Last File", wxEmptyString)
        ->Check(mAutoLoadLast);
    file->AppendSeparator();
    file->Append(wxID_CLOSE, "&Close Window\tCtrl+W", wxEmptyString);
    bar->Append(file, "&File");

    auto* goTo = new wxMenu;
    goTo->Append(IDM_GO_TO_LINE, _("&Line...\tCtrl+G"), wxEmptyString);
    goTo->AppendSeparator();
    goTo->Append(IDM_MATCHING_PAREN, _("&Matching Paren\tF8"), wxEmptyString);
    goTo->Append(IDM_TOP_SEXPR, _("&Top S-expr\tF9"), wxEmptyString);
    goTo->Append(IDM_HIGHER_SEXPR, _("&Higher S-expr\tF10"), wxEmptyString);
    goTo->Append(IDM_PREVIOUS_SEXPR, _("&Previous S-expr\tF11"), wxEmptyString);
    goTo->Append(IDM_NEXT_SEXPR, _("&Next S-expr\tF12"), wxEmptyString);

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, _("&Undo\tCtrl+Z"), wxEmptyString);
    edit->Append(wxID_REDO, _("&Redo\tCtrl+Y"), wxEmptyString);
    edit->AppendSeparator();
    edit->Append(wxID_CUT, _("Cu&t\tCtrl+X"), wxEmptyString);
    edit->Append(wxID_COPY, _("&Copy\tCtrl+C"), wxEmptyString);
    edit->Append(wxID_PASTE, _("&Paste\tCtrl+V"), wxEmptyString);
    edit->Append(wxID_CLEAR, _("Cle&ar\tCtrl+L"), wxEmptyString);
    edit->AppendSeparator();
    edit->Append(wxID_SELECTALL, _("Select A&ll\tCtrl+A"), wxEmptyString);
    edit->AppendSeparator();
    edit->Append(IDM_COMMENT_LINES, _("Co&mment Lines\tCtrl+;"), wxEmptyString);
    edit->AppendSeparator();
    edit->Append(wxID_FIND, _("&Find...\tCtrl+F"), wxEmptyString);
    edit->Append(wxID_REPLACE, _("R&eplace...\tCtrl+H"), wxEmptyString);
    edit->Append(IDM_COMPLETE_NAME, _("Complete &Name\tCtrl+Space"), wxEmptyString);
    // ---- indentation ----
    // GTK takes no Tab accelerator (wx drops it from the label): the key is named in the label,
    // and the script editor takes Tab itself.
    edit->Append(IDM_REINDENT, _("Re&indent (Tab)"), wxEmptyString);
    edit->Append(IDM_REINDENT_ALL, _("Rein&dent All"), wxEmptyString);
    // Reads mScriptEditor directly, so BuildPanes has to run first. OnUpdateIndentItems keeps the
    // check matching the editor after that.
    edit->AppendCheckItem(IDM_AUTO_INDENT, _("Aut&o Indent"), wxEmptyString)
        ->Check(mScriptEditor->AutoIndent());
    edit->AppendSeparator();
    edit->AppendSubMenu(goTo, _("&Go to"), wxEmptyString);
    edit->AppendSeparator();
    // The initial check comes from mWrapLines, which the constructor read from the settings.
    edit->AppendCheckItem(IDM_AUTO_WRAP, "Auto &Wrap", wxEmptyString)->Check(mWrapLines);
    bar->Append(edit, "&Edit");

    auto* toolbarSize = new wxMenu;
    toolbarSize->AppendRadioItem(IDM_LARGE_ICONS, _("&Large Icons"), wxEmptyString);
    toolbarSize->AppendRadioItem(IDM_SMALL_ICONS, _("&Small Icons"), wxEmptyString);

    auto* view = new wxMenu;
    view->Append(IDM_SELECT_FONT, _("Select &Font..."), wxEmptyString);
    view->AppendSeparator();
    view->Append(IDM_SPLIT_VERTICAL, _("Split &Vertically"), wxEmptyString);
    view->Append(IDM_SPLIT_HORIZONTAL, _("Split &Horizontally"), wxEmptyString);
    view->AppendSeparator();
    view->AppendCheckItem(IDM_SHOW_SCRIPT, _("Show S&cript"), wxEmptyString);
    view->AppendCheckItem(IDM_SHOW_OUTPUT, _("Show &Output"), wxEmptyString);
    view->AppendSeparator();
    view->AppendSubMenu(toolbarSize, _("Toolbar"), wxEmptyString);
    // ---- plots ----
    view->AppendSeparator();
    view->Append(IDM_SHOW_PLOTS, _("&Plots\tCtrl+Shift+P"), wxEmptyString);
    bar->Append(view, "&View");

    auto* run = new wxMenu;
    run->Append(IDM_RUN_GO, _("&Go\tF5"), wxEmptyString);
    run->Append(IDM_RUN_STOP, _("&Stop\tF6"), wxEmptyString);
    // ---- evaluating one piece ----
    run->Append(IDM_RUN_EVALUATE, _("&Evaluate\tCtrl+Enter"), wxEmptyString);
    run->Append(IDM_SHOW_VALUE, _("Whole &Value..."), wxEmptyString);
    run->AppendSeparator();
    run->Append(IDM_NEXT_ERROR, _("&Next Error\tF4"), wxEmptyString);
    run->Append(IDM_PREVIOUS_ERROR, _("&Previous Error\tShift+F4"), wxEmptyString);
    bar->Append(run, "&Run");

    auto* help = new wxMenu;
    help->Append(IDM_HELP_REFERENCE, _("Nyquist &Reference\tF1"), wxEmptyString);
    help->AppendSeparator();
    help->Append(wxID_ABOUT, _("&About"), wxEmptyString);
    bar->Append(help, "Help");

    SetMenuBar(bar);
    // Called only after SetMenuBar, once the recent submenu is part of the installed bar.
    FillRecentMenu();
}

// Stores the choice in mUseLargeIcons, which the destructor saves. The old toolbar is detached
// from the frame before it is deleted, and then a new one is built.
void Kettova::RecreateToolbar(bool large) {
    mUseLargeIcons = large;

    if (wxToolBar* old = GetToolBar()) {
        SetToolBar(nullptr);
        delete old;
    }
    wxToolBar* tb = CreateToolBar(-1, wxID_ANY, wxToolBarNameStr);

    // Large icons are 32 by 32 pixels and small ones are 16 by 16.
    const int side = large ? 32 : 16;
    tb->SetToolBitmapSize(wxSize(side, side));
    // One bitmap is made per entry of Tools(), in the same order as the loop below that uses them.
    mToolBitmaps.clear();
    for (const ToolSpec& tool : Tools()) {
        mToolBitmaps.push_back(ToolBitmap(tool, large));
    }
    tb->SetMargins(2, 2);

    // Only tools move this index forward; separators do not, so tool n gets bitmap n.
    size_t image = 0;
    for (const ToolSpec& tool : Tools()) {
        if (tool.separatorBefore) {
            tb->AddSeparator();
        }
        tb->AddTool(tool.id, wxGetTranslation(tool.label), mToolBitmaps[image++],
                    wxGetTranslation(tool.help), wxITEM_NORMAL);
    }
    // Realize makes the added tools show.
    tb->Realize();

    // A minimum from the previous toolbar would stop the window from shrinking to fit.
    SetMinSize(wxDefaultSize);
    // Fitting first: a layout at the frame's small initial size would squeeze the splitter
    // and clamp its first sash position for good.
    Fit();
    Layout();
    // The toolbar lies outside the client area that Fit measures; widen the window so no
    // tool ends up hidden behind the toolbar's overflow arrow.
    const int toolbarWidth = tb->GetBestSize().x;
    // With a client width of 300 and a toolbar best width of 420, the client is widened to 420.
    if (GetClientSize().x < toolbarWidth) {
        SetClientSize(toolbarWidth, GetClientSize().y);
    }
    // The fitted, widened size becomes the minimum, so the window cannot be dragged smaller than
    // its contents and toolbar.
    SetMinSize(GetSize());
}

// Rebuilds the toolbar with 16-pixel icons. Large icons use the same path.
void Kettova::OnSmallIcons(wxCommandEvent&) {
    RecreateToolbar(false);
}

void Kettova::OnLargeIcons(wxCommandEvent&) {
    RecreateToolbar(true);
}
