/*
 * Builds a window's layout on a stack of sizers. In creating mode the constructor puts the
 * parent's own sizer at the bottom of the stack, or a new vertical one that it sets on the parent.
 * StartHorizontalLay pushes a row that later additions go into, and EndHorizontalLay pops it. In
 * other modes the stack stays empty and additions do nothing. A proportion set by Prop applies
 * only to the next addition, which takes it and resets it to 0.
 */
#include "host/ShuttleGui.h"

#include <wx/sizer.h>
#include <wx/window.h>

ShuttleGuiBase::ShuttleGuiBase(wxWindow* parent, teShuttleMode mode)
    : mParent(parent), mMode(mode) {
    if (mMode == eIsCreating) {
        wxSizer* top = parent->GetSizer();
        if (!top) {
            top = new wxBoxSizer(wxVERTICAL);
            parent->SetSizer(top);
        }
        mSizers.push_back(top);
    }
}

ShuttleGuiBase::~ShuttleGuiBase() = default;

wxSizer* ShuttleGuiBase::GetSizer() const {
    return mSizers.empty() ? nullptr : mSizers.back();
}

int ShuttleGuiBase::TakeProportion() {
    const int proportion = mProportion;
    mProportion = 0;
    return proportion;
}

void ShuttleGuiBase::StartHorizontalLay(int positionFlags, int proportion) {
    if (mSizers.empty()) {
        return;
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    mSizers.back()->Add(row, proportion, positionFlags, 0);
    mSizers.push_back(row);
}

void ShuttleGuiBase::EndHorizontalLay() {
    // The top sizer is never popped, so an unmatched EndHorizontalLay leaves additions going into
    // it.
    if (mSizers.size() > 1) {
        mSizers.pop_back();
    }
}

wxWindow* ShuttleGuiBase::AddWindow(wxWindow* window, int positionFlags) {
    if (!mSizers.empty()) {
        mSizers.back()->Add(window, TakeProportion(), positionFlags, 0);
    }
    return window;
}

ShuttleGui::ShuttleGui(wxWindow* parent, teShuttleMode mode) : ShuttleGuiBase(parent, mode) {}

ShuttleGui::~ShuttleGui() = default;

void ShuttleGui::AddSpace(int width, int height) {
    if (!mSizers.empty()) {
        mSizers.back()->Add(width, height, TakeProportion());
    }
}

ShuttleGui& ShuttleGui::Prop(int proportion) {
    mProportion = proportion;
    return *this;
}
