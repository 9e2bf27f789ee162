// A bare frame around one NyqTextCtrl, wired as the workbench wires its script editor (every
// text event marks the control dirty; F8 to F12 on the menu run the S-expression moves), and a
// probe that reads the control's private state for the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "editor/NyqTextCtrl.h"
#include "tests/support/WxTest.h"

// The workbench's styles for the two panes.
constexpr long kScriptStyle = wxTE_MULTILINE | wxTE_RICH | wxTE_RICH2 | wxTE_NOHIDESEL;
constexpr long kOutputStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_NOHIDESEL | wxTE_DONTWRAP;

class NyqTextCtrlProbe {
  public:
    explicit NyqTextCtrlProbe(NyqTextCtrl* c) : mCtrl(c) {}
    std::pair<long, long> Highlight() const {
        return {mCtrl->mHighlightOpen, mCtrl->mHighlightClose};
    }
    std::vector<std::pair<long, long>> Pairs() const;
    // The control's own copy of its text, as the rebuild reads it (a ScanByte per character).
    std::string KeptText() const { return mCtrl->mText.ToString(); }
    bool KeepsText() const;
    // Empty if the control's incremental index equals a whole pass over its kept text.
    std::string IndexProblem() const { return mCtrl->mIndex.Verify(mCtrl->mText); }
    bool StylePending() const { return mCtrl->AppendedStylePending(); }

  private:
    NyqTextCtrl* mCtrl;
};

class EditorFrame : public wxFrame {
  public:
    explicit EditorFrame(long style = kScriptStyle);
    NyqTextCtrl* Editor() const { return mEditor; }
    int KeyUps() const { return mKeyUps; }

  private:
    NyqTextCtrl* mEditor;
    int mKeyUps = 0;
};

class EditorTest : public WxTest {
  protected:
    void SetUp() override;
    // A shown frame whose editor has the keyboard focus.
    EditorFrame* Open(long style = kScriptStyle);
    // Sends one key through the display server and waits until its release has been handled.
    void Press(int key, int modifiers = 0);
    // Positions whose character the control shows red.
    std::vector<long> RedPositions() const;

    EditorFrame* mFrame = nullptr;
    NyqTextCtrl* mEditor = nullptr;
};
