// The host's layout object: a few calls that build a window's sizer row by row.
#pragma once

#include <vector>

#include "host/HostApi.h"

class wxWindow;
class wxSizer;

enum teShuttleMode {
    eIsCreating = 0,
    eIsGettingFromDialog,
    eIsSettingToDialog,
};

class SONAVEL_API ShuttleGuiBase {
  public:
    ShuttleGuiBase(wxWindow* parent, teShuttleMode mode);
    virtual ~ShuttleGuiBase();
    ShuttleGuiBase(const ShuttleGuiBase&) = delete;
    ShuttleGuiBase& operator=(const ShuttleGuiBase&) = delete;

    // Opens a horizontal row inside the current sizer, added with `positionFlags` and
    // proportion `proportion`; later additions go into the row until EndHorizontalLay.
    void StartHorizontalLay(int positionFlags, int proportion);
    void EndHorizontalLay();
    // Adds an existing window to the current sizer with the proportion set by Prop (0 when
    // none was set) and `positionFlags`.
    wxWindow* AddWindow(wxWindow* window, int positionFlags);

    wxSizer* GetSizer() const;
    teShuttleMode GetMode() const { return mMode; }

  protected:
    int TakeProportion();

    wxWindow* mParent;
    teShuttleMode mMode;
    std::vector<wxSizer*> mSizers;  // the top sizer first, the current one last
    int mProportion = 0;
};

class SONAVEL_API ShuttleGui : public ShuttleGuiBase {
  public:
    ShuttleGui(wxWindow* parent, teShuttleMode mode);
    ~ShuttleGui() override;

    // An empty space of the given size in the current sizer.
    void AddSpace(int width, int height);
    // The proportion of the next window added.
    ShuttleGui& Prop(int proportion);
};
