// The GTK dialogs that the toolkit shows natively, seen from a test: a real message box that
// is answered once it is on the screen, and the about box.
#pragma once

#include <vector>

#include <wx/string.h>

// Answers every native message box as soon as it is on the screen, from inside its own modal
// loop. Messages() lists what the answered boxes said.
class NativeMessageBoxAnswerer {
  public:
    enum class Reply { Ok, Yes, No };
    explicit NativeMessageBoxAnswerer(Reply reply = Reply::Ok);
    ~NativeMessageBoxAnswerer();
    const std::vector<wxString>& Messages() const { return mMessages; }

  private:
    static int Poll(void* self);
    Reply mReply;
    unsigned mSource = 0;
    std::vector<wxString> mMessages;
};

// What a native about box on the screen says; `found` is false when none is shown.
struct NativeAboutBox {
    bool found = false;
    wxString name, version, copyright, comments;
    std::vector<wxString> authors, artists;
};

// Reads the about box that is shown, then closes it.
NativeAboutBox TakeNativeAboutBox();
