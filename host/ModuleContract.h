// The contract between the host and a plug-in module: the two functions a module exports under
// their plain names, their types, and the notices the host sends through the dispatch entry.
// Both sides compile against this one header, so neither spells a name or a code of its own.
#pragma once

// Returns the module's version, a static wide string the caller does not free.
using GetVersionStringFn = const wchar_t* (*)();
// Tells the module that something happened; the module answers 1.
using ModuleDispatchFn = int (*)(int code);

inline constexpr const char kGetVersionStringName[] = "GetVersionString";
inline constexpr const char kModuleDispatchName[] = "ModuleDispatch";

// The notices the host sends to ModuleDispatch.
enum ModuleNotice : int {
    // The host is about to shut down: the module lets its windows go.
    ModuleNoticeShutdown = 3,
    // A project's menus are ready to take the module's items.
    ModuleNoticeMenusReady = 4,
    // A project's menus were built again and want the items again.
    ModuleNoticeMenusRebuilt = 6,
};
