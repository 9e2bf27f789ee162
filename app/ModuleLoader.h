// ModuleLoader: opens mod-kettova at run time and calls its two entry points, the only way
// the host knows the module.
#pragma once

#include <vector>

#include <wx/string.h>

#include "host/ModuleContract.h"

class ModuleLoader {
  public:
    ModuleLoader() = default;
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Opens the module at `path` and finds both entry points. On failure returns false and
    // puts a sentence naming the file and the reason in `error`; nothing stays loaded.
    bool Load(const wxString& path, wxString* error);
    bool IsLoaded() const { return mDispatch != nullptr; }

    wxString Version() const;
    // Sends a notice; returns the module's answer, or 0 when no module is loaded.
    int Dispatch(ModuleNotice code) const;

  private:
    void* mHandle = nullptr;
    GetVersionStringFn mGetVersion = nullptr;
    ModuleDispatchFn mDispatch = nullptr;
};

// The module's file name, the same in every folder the host searches.
inline constexpr char kModuleFileName[] = "mod-kettova.so";

// Where the host looks for the module unless told otherwise, in order, for the program at
// `executable`: its own folder when it runs from its build folder (the folder above holds
// CMakeCache.txt), then the installed modules folder, found from the program's place so that
// any install prefix works. Never the current folder.
std::vector<wxString> ModuleSearchFolders(const wxString& executable);

// The module in the first of the running program's search folders that holds one. When none
// does, returns false and puts a sentence naming every folder looked in into `error`.
bool FindModule(wxString* path, wxString* error);
