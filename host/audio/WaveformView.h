// WaveformView: the project's clip drawn to fill the window: a time ruler in seconds, then one
// lane per channel with the minimum and maximum of each pixel column and its RMS band, a mark
// across the lane where samples are NaN or infinite, and the play position while it plays.
#pragma once

#include <vector>

#include <wx/image.h>
#include <wx/window.h>

#include "host/HostApi.h"
#include "host/audio/Clip.h"

class wxDC;
class wxPaintEvent;

// One pixel column of a lane: the samples it covers, summarised.
struct WaveColumn {
    float min = 0.0f;  // of the finite samples
    float max = 0.0f;
    float rms = 0.0f;
    bool empty = true;       // no finite sample
    bool nonFinite = false;  // a sample is NaN or infinite: drawn as a full-scale mark
};

// The columns [first, last) of `width` columns that show `channel` of `clip`. Pure, for the
// view and for tests: column x covers the samples from x * frames / width up to the next
// column's start (at least one sample; a column also reaches the next one's first sample, so
// a stretched short clip draws as a connected line). Many samples per column are taken in
// whole blocks of the summary.
SONAVEL_API void ComputeColumns(const Clip& clip, int channel, int width, int first, int last,
                                std::vector<WaveColumn>* columns);

class SONAVEL_API WaveformView : public wxWindow {
  public:
    explicit WaveformView(wxWindow* parent, wxWindowID id = wxID_ANY);

    void SetClip(const ClipPtr& clip);
    const ClipPtr& GetClip() const { return mClip; }
    // The play position as a frame of the clip; -1: not playing.
    void SetPlayPosition(long long frame);

    // One line describing what the view shows, for status texts and tests (readers get the
    // clip's description through the accessibility tree, named "Waveform"):
    // "Waveform of song: 44100 Hz, stereo, 2:03.250 (...)" or "Waveform: no audio".
    wxString GetDescription() const;

    // Draws the whole view into `dc` as if it were `size` pixels: what painting does.
    void Draw(wxDC& dc, const wxSize& size, const wxRect& update) const;

    static constexpr int kRulerHeight = 22;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    int PositionToX(long long frame) const;

    ClipPtr mClip;
    long long mPlayFrame = -1;
    mutable std::vector<WaveColumn> mColumns;  // reused between paints
    mutable wxImage mImage;

    wxDECLARE_EVENT_TABLE();
};
