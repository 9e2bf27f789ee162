// ModuleLoader: opens mod-kettova at run time and calls its two entry points, the only way
// the host knows the module.
#pragma once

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

// Where the host looks for the module unless told otherwise: beside the executable.
wxString DefaultModulePath();
