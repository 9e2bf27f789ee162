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

std::vector<wxString> ModuleSearchFolders(const wxString& executable) {
    const wxFileName exe(executable);
    std::vector<wxString> folders;
    wxFileName cache(exe.GetPath(), "CMakeCache.txt");
    cache.RemoveLastDir();
    if (cache.FileExists()) {
        folders.push_back(exe.GetPath());
    }
    // Where the build installs modules, relative to where it installs the program.
    wxFileName installed = wxFileName::DirName(exe.GetPath() + "/" + SONAVEL_MODULES_FROM_BIN);
    installed.Normalize(wxPATH_NORM_DOTS);
    folders.push_back(installed.GetPath());
    return folders;
}

bool FindModule(wxString* path, wxString* error) {
    // The kernel's own name of the running program, links resolved: a link to the program
    // elsewhere does not move the folders searched.
    const std::vector<wxString> folders =
        ModuleSearchFolders(wxStandardPaths::Get().GetExecutablePath());
    wxString looked;
    for (const wxString& folder : folders) {
        const wxFileName candidate(folder, kModuleFileName);
        if (candidate.FileExists()) {
            *path = candidate.GetFullPath();
            return true;
        }
        looked += (looked.empty() ? "" : ", ") + ("\"" + folder + "\"");
    }
    *error = wxString::Format("Cannot find the module %s: looked in %s.", kModuleFileName, looked);
    return false;
}
