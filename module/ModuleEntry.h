// The two functions the host finds in mod-kettova by name, and the one window they manage.
#pragma once

#include <type_traits>

#include "host/ModuleContract.h"

class Kettova;

// The workbench window; null until the first menu registration and after the shutdown notice.
extern Kettova* gKettovaWindow;

extern "C" {
__attribute__((visibility("default"))) const wchar_t* GetVersionString();
__attribute__((visibility("default"))) int ModuleDispatch(int code);
}

// The exported definitions must keep the contract's types.
static_assert(std::is_same_v<decltype(&GetVersionString), GetVersionStringFn>);
static_assert(std::is_same_v<decltype(&ModuleDispatch), ModuleDispatchFn>);
