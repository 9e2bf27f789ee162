// A window manager for the length of one test: without one, the X server under test never
// maximizes or minimizes a window.
#pragma once

class ScopedWindowManager {
  public:
    ScopedWindowManager();
    ~ScopedWindowManager();
    bool Running() const { return mPid > 0; }

  private:
    long mPid = 0;
};
