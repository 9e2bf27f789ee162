// A fixture that builds workbench windows on a fresh settings file.
#pragma once

#include <wx/fileconf.h>

#include "bench/Kettova.h"
#include "host/Prefs.h"
#include "tests/support/KettovaProbe.h"
#include "tests/support/WxTest.h"

class BenchTest : public WxTest {
  protected:
    // A new window as the module makes it (hidden unless `show`).
    Kettova* MakeWindow(bool show = true) {
        auto* window = new Kettova();
        if (show) {
            window->Show();
            WaitFor([window] { return window->IsShownOnScreen(); });
            Settle();
        }
        return window;
    }

    // Destroys the window as code 3 does and waits until its destructor has run.
    static void DestroyWindow(Kettova* window) {
        window->Destroy();
        WaitFor([window] {
            for (wxWindow* win : wxTopLevelWindows) {
                if (win == window) {
                    return false;
                }
            }
            return true;
        });
    }

    static void Store(const char* key, const wxString& value) { gPrefs->Write(key, value); }
    static void Store(const char* key, long value) { gPrefs->Write(key, value); }
    static long Stored(const char* key, long missing = -999) {
        return gPrefs->ReadLong(key, missing);
    }
    // The same through an entry of the settings table, raw: tests store what no window would.
    template <class Setting>
    static auto Store(const Setting& setting, const wxString& value)
        -> decltype(void(setting.key)) {
        Store(setting.key, value);
    }
    template <class Setting>
    static auto Store(const Setting& setting, long value) -> decltype(void(setting.key)) {
        Store(setting.key, value);
    }
    template <class Setting>
    static auto Stored(const Setting& setting, long missing = -999)
        -> decltype(Stored(setting.key)) {
        return Stored(setting.key, missing);
    }

    // Gives `window` the keyboard focus and waits until the toolkit agrees.
    static bool Focus(wxWindow* window) {
        window->SetFocus();
        return WaitFor([window] { return wxWindow::FindFocus() == window; });
    }
};
