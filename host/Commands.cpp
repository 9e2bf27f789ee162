/*
 * Appends items to whichever menu is current, gives each a fresh control id bound on the handler,
 * and records its name, label, callback and flags in a list. When an item is chosen, it is found
 * by its id and its functor is called with its position in that list. The destructor unbinds every
 * id, so the handler must outlive the manager. An item added while no menu is current is dropped.
 */
#include "host/Commands.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

CommandFunctor::~CommandFunctor() = default;

CommandManager::CommandManager(wxEvtHandler* handler) : mHandler(handler) {}

CommandManager::~CommandManager() {
    for (const Entry& entry : mEntries) {
        mHandler->Unbind(wxEVT_MENU, &CommandManager::OnMenu, this, entry.id);
    }
}

void CommandManager::SetCurrentMenu(wxMenu* menu) {
    mCurrentMenu = menu;
}

void CommandManager::ClearCurrentMenu() {
    mCurrentMenu = nullptr;
}

void CommandManager::AddSeparator() {
    if (mCurrentMenu) {
        mCurrentMenu->AppendSeparator();
    }
}

void CommandManager::SetDefaultFlags(CommandFlag flags, CommandFlag mask) {
    mDefaultFlags = flags;
    mDefaultMask = mask;
}

void CommandManager::AddItem(const wchar_t* name, const wchar_t* label,
                             const std::shared_ptr<CommandFunctor>& callback, CommandFlag flags,
                             CommandFlag mask) {
    if (!mCurrentMenu) {
        return;
    }
    const int id = wxWindow::NewControlId();
    mCurrentMenu->Append(id, label);
    // Flags and mask are stored as given; the defaults from SetDefaultFlags are not applied here.
    mEntries.push_back(Entry{name, label, id, callback, flags, mask});
    mHandler->Bind(wxEVT_MENU, &CommandManager::OnMenu, this, id);
}

const CommandManager::Entry* CommandManager::FindByName(const wxString& name) const {
    for (const Entry& entry : mEntries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void CommandManager::OnMenu(wxCommandEvent& event) {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].id == event.GetId()) {
            // Hold our own reference: the functor may add or remove items.
            std::shared_ptr<CommandFunctor> callback = mEntries[i].callback;
            (*callback)(static_cast<int>(i), &event);
            return;
        }
    }
    // An id not in the list passes on to other handlers.
    event.Skip();
}
