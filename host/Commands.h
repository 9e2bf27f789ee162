// Menu commands of the host: the command manager that appends items to a project's menus
// and calls a functor when one is chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "host/HostApi.h"

class wxEvent;
class wxEvtHandler;
class wxMenu;
class wxCommandEvent;

// Bit flags kept in Entry::flags and mask; AlwaysEnabledFlag is zero and so sets no bit.
enum CommandFlag : std::uint64_t {
    AlwaysEnabledFlag = 0,
    AudioIONotBusyFlag = 1ull << 0,
    TracksExistFlag = 1ull << 1,
    // Every bit set, unlike the single-bit flags above.
    NoFlagsSpecified = ~0ull,
};

class SONAVEL_API CommandFunctor {
  public:
    virtual ~CommandFunctor();
    // Called when the item is chosen, with the item's position in GetEntries() and the menu event.
    virtual void operator()(int index, const wxEvent* evt) = 0;
};

// Each item's id stays bound to `this` on the handler until the destructor unbinds it.
class SONAVEL_API CommandManager {
  public:
    // Menu events of the items are looked for on `handler` (the project window).
    explicit CommandManager(wxEvtHandler* handler);
    ~CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    void SetCurrentMenu(wxMenu* menu);
    void ClearCurrentMenu();
    wxMenu* CurrentMenu() const { return mCurrentMenu; }

    void AddSeparator();
    void SetDefaultFlags(CommandFlag flags, CommandFlag mask);
    void AddItem(const wchar_t* name, const wchar_t* label,
                 const std::shared_ptr<CommandFunctor>& callback, CommandFlag flags,
                 CommandFlag mask);

    struct Entry {
        wxString name;
        wxString label;
        // Comes from wxWindow::NewControlId when the item is added; the menu event is matched on
        // it.
        int id;
        std::shared_ptr<CommandFunctor> callback;
        CommandFlag flags;
        CommandFlag mask;
    };
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    const Entry* FindByName(const wxString& name) const;
    CommandFlag GetDefaultFlags() const { return mDefaultFlags; }
    CommandFlag GetDefaultMask() const { return mDefaultMask; }

  private:
    void OnMenu(wxCommandEvent& event);

    // Not owned; it binds and unbinds each item's id, so it must outlive the manager.
    wxEvtHandler* mHandler;
    wxMenu* mCurrentMenu = nullptr;
    // Only stored and returned by the getters; AddItem takes flags of its own.
    CommandFlag mDefaultFlags = AlwaysEnabledFlag;
    CommandFlag mDefaultMask = AlwaysEnabledFlag;
    std::vector<Entry> mEntries;
};
