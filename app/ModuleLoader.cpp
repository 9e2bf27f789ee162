#include "app/ModuleLoader.h"

#include <dlfcn.h>

#include <wx/filename.h>
#include <wx/stdpaths.h>

ModuleLoader::~ModuleLoader() {
    // The module is never unloaded while the program runs: its code may still be on the
    // stack of pending events, and the toolkit may hold its objects until shut-down.
}

bool ModuleLoader::Load(const wxString& path, wxString* error) {
    const wxScopedCharBuffer file = path.fn_str();
    void* handle = dlopen(file.data(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = wxString::Format("Cannot load the module \"%s\": %s", path,
                                  wxString::FromUTF8(why ? why : "unknown error"));
        return false;
    }
    dlerror();
    auto getVersion = reinterpret_cast<GetVersionStringFn>(dlsym(handle, kGetVersionStringName));
    auto dispatch = reinterpret_cast<ModuleDispatchFn>(dlsym(handle, kModuleDispatchName));
    const char* missing =
        !getVersion ? kGetVersionStringName : (!dispatch ? kModuleDispatchName : nullptr);
    if (missing) {
        *error = wxString::Format("The module \"%s\" lacks the entry point %s.", path, missing);
        dlclose(handle);
        return false;
    }
    mHandle = handle;
    mGetVersion = getVersion;
    mDispatch = dispatch;
    return true;
}

wxString ModuleLoader::Version() const {
    const wchar_t* version = mGetVersion ? mGetVersion() : nullptr;
    return version ? wxString(version) : wxString();
}

int ModuleLoader::Dispatch(ModuleNotice code) const {
    return mDispatch ? mDispatch(code) : 0;
}

wxString DefaultModulePath() {
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    return wxFileName(exe.GetPath(), "mod-kettova.so").GetFullPath();
}
