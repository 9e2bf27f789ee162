// The two functions the host finds in mod-kettova by name, and the one window they manage.
#pragma once

class Kettova;

// The workbench window; null until the first menu registration and after code 3.
extern Kettova* gKettovaWindow;

extern "C" {
__attribute__((visibility("default"))) const wchar_t* GetVersionString();
__attribute__((visibility("default"))) int ModuleDispatch(int code);
}
