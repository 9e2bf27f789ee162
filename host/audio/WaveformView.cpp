/*
 * Draws one clip's waveform in a wxWidgets window. ComputeColumns reduces the samples under each
 * pixel column to min, max and RMS by querying the channel's WaveSummary, so its cost depends on
 * the width rather than the clip length. Draw paints the ruler straight into the DC. It then
 * builds one RGB image covering only the update area, with lanes stacked per channel, and blits it
 * in a single call. SetPlayPosition repaints only thin strips around the old and new play lines.
 * mColumns and mImage are mutable caches that const Draw rewrites on every paint.
 */
#include "host/audio/WaveformView.h"

#include <algorithm>
#include <cmath>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "host/Accessibility.h"

namespace {

const wxColour kBackground(250, 250, 252);
const wxColour kLaneBackground(255, 255, 255);
const wxColour kWave(50, 90, 190);
const wxColour kRms(120, 160, 240);
const wxColour kZeroLine(190, 190, 200);
const wxColour kRulerBackground(236, 236, 240);
const wxColour kRulerText(60, 60, 70);
const wxColour kPlayLine(220, 40, 40);
// Samples that are not numbers (NaN, infinity): a mark across the whole lane.
const wxColour kNonFinite(235, 120, 20);

// A ruler step of 1, 2 or 5 times a power of ten seconds, or whole minutes, that leaves at
// least `minPixels` between ticks.
double RulerStep(double secondsPerPixel, int minPixels) {
    // Picks the first step at least this long. For example, 0.1 s per pixel and 80 pixels give
    // least 8, so the step is 10 s. Anything needing more than the table's last entry still gets
    // 36000.
    const double least = secondsPerPixel * minPixels;
    static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05,  0.1,  0.2, 0.5,
                                    1,     2,     5,     10,   15,   30,    60,   120, 300,
                                    600,   900,   1800,  3600, 7200, 18000, 36000};
    for (const double step : kSteps) {
        if (step >= least) {
            return step;
        }
    }
    return 36000;
}

wxString RulerLabel(double seconds, double step) {
    // From a minute up, the time is rounded to whole seconds, so 125.4 reads "2:05" and 3725 reads
    // "1:02:05". Below that, the step sets the decimals: a 0.5 step shows one, as in "12.5".
    if (seconds >= 60.0) {
        const long total = std::lround(seconds);
        if (total >= 3600) {
            return wxString::Format("%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
        }
        return wxString::Format("%ld:%02ld", total / 60, total % 60);
    }
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return wxString::Format("%.*f", decimals, seconds);
}

}  // namespace

void ComputeColumns(const Clip& clip, int channel, int width, int first, int last,
                    std::vector<WaveColumn>* columns) {
    // Every requested column starts empty, including any at or beyond `width`, which the loop
    // below never reaches. Entry i describes view column first + i.
    columns->assign(std::max(0, last - first), WaveColumn());
    const size_t frames = clip.GetFrames();
    if (width <= 0 || frames == 0) {
        return;
    }
    const WaveSummary& summary = clip.GetSummary(channel);
    const double perColumn = double(frames) / width;
    // With many samples per column the columns start on block boundaries, so the summary
    // answers each from its blocks alone; the shift is far below a pixel.
    const bool align = perColumn >= 4.0 * WaveSummary::kFine;
    const auto start = [&](int x) {
        const size_t at = std::min(frames, static_cast<size_t>(x * perColumn));
        return align ? WaveSummary::AlignDown(at) : at;
    };
    for (int x = std::max(0, first); x < last && x < width; ++x) {
        size_t begin = start(x);
        // The last column ends exactly at `frames`, so truncating x * perColumn can never drop the
        // clip's tail.
        size_t end = x + 1 == width ? frames : start(x + 1);
        if (!align) {
            // With 10 frames over 40 columns, perColumn is 0.25. Column 5 starts at 1 and the next
            // column also starts at 1, so end becomes min(10, 2 + 1) = 3 and the column covers
            // samples 1 and 2. Clamping begin keeps the last columns on the final sample.
            end = std::min(frames, std::max(end, begin + 1) + 1);
            begin = std::min(begin, frames - 1);
        }
        const WaveSummary::Stats stats = summary.Query(begin, end);
        WaveColumn& column = (*columns)[x - first];
        column.nonFinite = stats.NonFinite() > 0;
        if (stats.Finite() == 0) {
            continue;
        }
        column.min = stats.min;
        column.max = stats.max;
        // The mean is over the finite samples only; NaN and infinities appear solely through
        // nonFinite.
        column.rms = static_cast<float>(std::sqrt(stats.sumSquares / stats.Finite()));
        column.empty = false;
    }
}

// clang-format off
wxBEGIN_EVENT_TABLE(WaveformView, wxWindow)
    EVT_PAINT(WaveformView::OnPaint)
    EVT_SIZE(WaveformView::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    WaveformView::WaveformView(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(400, 200), wxFULL_REPAINT_ON_RESIZE) {
    // Draw fills every pixel of the update area itself, so the background is not erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetName("Waveform");
    SetMinSize(wxSize(120, 80));
    DescribeWaveformView(this, wxString());
}

void WaveformView::SetClip(const ClipPtr& clip) {
    mClip = clip;
    // A new clip shows no play line until SetPlayPosition gives one.
    mPlayFrame = -1;
    DescribeWaveformView(this, mClip ? mClip->Describe() : wxString());
    Refresh();
}

int WaveformView::PositionToX(long long frame) const {
    const int width = GetClientSize().x;
    if (!mClip || mClip->GetFrames() == 0 || frame < 0) {
        return -1;
    }
    // Truncates, so with 1000 frames across 500 pixels, frame 999 maps to x 499.
    return static_cast<int>(double(frame) * width / mClip->GetFrames());
}

void WaveformView::SetPlayPosition(long long frame) {
    const int before = PositionToX(mPlayFrame);
    mPlayFrame = frame;
    const int after = PositionToX(mPlayFrame);
    // An unchanged pixel, including -1 to -1 while not playing, needs no repaint.
    if (before == after) {
        return;
    }
    const int height = GetClientSize().y;
    if (before >= 0) {
        // The 3-pixel strip covers the 2-pixel line Draw puts at this x, plus a spare pixel.
        // Passing false repaints without erasing.
        RefreshRect(wxRect(before - 1, 0, 3, height), false);
    }
    if (after >= 0) {
        RefreshRect(wxRect(after - 1, 0, 3, height), false);
    }
}

wxString WaveformView::GetDescription() const {
    if (!mClip) {
        return _("Waveform: no audio");
    }
    return wxString::Format(_("Waveform of %s"), mClip->Describe());
}

void WaveformView::OnSize(wxSizeEvent& event) {
    // Every column's sample range depends on the width, so the whole view is redrawn. Skip lets
    // the default size handling run too.
    Refresh();
    event.Skip();
}

void WaveformView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    wxRect update = GetUpdateRegion().GetBox();
    Draw(dc, GetClientSize(), update);
}

void WaveformView::Draw(wxDC& dc, const wxSize& size, const wxRect& update) const {
    const int width = size.x;
    const int height = size.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBackground));
    dc.DrawRectangle(update);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));

    if (!mClip || mClip->GetFrames() == 0) {
        dc.SetTextForeground(kRulerText);
        const wxString text =
            mClip ? _("The clip is empty.")
                  : _("No audio. File > Import Audio... (Ctrl+Shift+I), or run a script "
                      "that returns a sound.");
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (width - extent.x) / 2, (height - extent.y) / 2);
        return;
    }
    const Clip& clip = *mClip;
    // The update area is clamped to the view; `last` is exclusive.
    const int first = std::max(0, update.GetLeft());
    const int last = std::min(width, update.GetRight() + 1);

    // The ruler: a tick and a label every `step` seconds.
    dc.SetBrush(wxBrush(kRulerBackground));
    dc.DrawRectangle(first, 0, last - first, kRulerHeight);
    const double seconds = clip.GetSeconds();
    const double perPixel = seconds / std::max(1, width);
    const double step = RulerStep(perPixel, 80);
    dc.SetPen(wxPen(kRulerText));
    dc.SetTextForeground(kRulerText);
    // Labels left of the update area may reach into it.
    const long firstTick = std::max(0L, static_cast<long>((first - 80) * perPixel / step));
    for (long tick = firstTick;; ++tick) {
        const double at = tick * step;
        const int x = static_cast<int>(at / perPixel);
        // Stops past the update area or past the clip's end, so no tick is drawn beyond the audio.
        if (x >= last || at > seconds) {
            break;
        }
        dc.DrawLine(x, kRulerHeight - 6, x, kRulerHeight);
        dc.DrawText(RulerLabel(at, step), x + 3, 3);
    }
    // The lanes, one per channel, drawn pixel by pixel into an image that goes to the screen
    // in one piece: a line call per column costs the toolkit far more than the pixels do.
    const int channels = clip.GetChannels();
    const int gap = 3;
    const int top = kRulerHeight + gap;
    // For a height of 200 with two channels, top is 25 and each lane is (200 - 25 - 3) / 2 = 86
    // rows. The lanes occupy rows 25..110 and 114..199.
    const int laneHeight = std::max(1, (height - top - gap * (channels - 1)) / channels);
    const int columns = last - first;
    const int rows = height - kRulerHeight;
    if (columns <= 0 || rows <= 0) {
        return;
    }
    if (!mImage.IsOk() || mImage.GetWidth() != columns || mImage.GetHeight() != rows) {
        // The image is only as wide as the update area and spans everything below the ruler. It is
        // reused when the size matches and left uncleared, since every row is filled below.
        mImage.Create(columns, rows, false);
    }
    unsigned char* pixels = mImage.GetData();
    struct Rgb {
        unsigned char r, g, b;
    };
    const auto rgb = [](const wxColour& colour) {
        return Rgb{colour.Red(), colour.Green(), colour.Blue()};
    };
    const auto fillRow = [&](int row, Rgb colour) {
        // Three bytes per pixel, rows of `columns` pixels, and image row 0 is view row
        // kRulerHeight.
        unsigned char* p = pixels + size_t(row) * columns * 3;
        for (int x = 0; x < columns; ++x, p += 3) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    };
    const auto fillColumn = [&](int x, int y1, int y2, Rgb colour) {
        // Rows y1..y2 inclusive, in view coordinates.
        y1 = std::max(y1, kRulerHeight);
        y2 = std::min(y2, height - 1);
        unsigned char* p = pixels + (size_t(y1 - kRulerHeight) * columns + x) * 3;
        for (int y = y1; y <= y2; ++y, p += columns * 3) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    };
    const Rgb background = rgb(kBackground);
    const Rgb laneBackground = rgb(kLaneBackground);
    const Rgb zeroLine = rgb(kZeroLine);
    const Rgb wave = rgb(kWave);
    const Rgb rms = rgb(kRms);
    const Rgb nonFinite = rgb(kNonFinite);
    for (int row = 0; row < rows; ++row) {
        fillRow(row, background);
    }
    for (int c = 0; c < channels; ++c) {
        const int laneTop = top + c * (laneHeight + gap);
        const double middle = laneTop + laneHeight / 2.0;
        // Full scale lands one row inside the lane. With laneTop 25 and height 86, middle is 68
        // and half is 42, so 1 maps to 26, 0 to 68 and -1 to 110.
        const double half = laneHeight / 2.0 - 1;
        const auto y = [&](float value) {
            const float v = std::max(-1.0f, std::min(1.0f, value));
            return static_cast<int>(std::lround(middle - v * half));
        };
        for (int row = laneTop; row < laneTop + laneHeight && row < height; ++row) {
            fillRow(row - kRulerHeight, laneBackground);
        }
        const int zero = y(0.0f);
        if (zero < height) {
            fillRow(zero - kRulerHeight, zeroLine);
        }
        ComputeColumns(clip, c, width, first, last, &mColumns);
        for (int x = 0; x < columns; ++x) {
            const WaveColumn& column = mColumns[x];
            if (column.nonFinite) {
                // The full-lane mark goes down first, so any finite samples in the same column are
                // drawn over it.
                fillColumn(x, laneTop, laneTop + laneHeight - 1, nonFinite);
            }
            if (column.empty) {
                continue;
            }
            fillColumn(x, y(column.max), y(column.min), wave);
            const int rmsTop = y(std::min(column.max, column.rms));
            const int rmsBottom = y(std::max(column.min, -column.rms));
            // The RMS band fills only the rows strictly between its ends, clipped to the min-max
            // stroke. It needs at least one such row.
            if (rmsBottom > rmsTop + 1) {
                fillColumn(x, rmsTop + 1, rmsBottom - 1, rms);
            }
        }
    }
    // The image's left edge is view column `first`.
    dc.DrawBitmap(wxBitmap(mImage), first, kRulerHeight);

    const int playX = PositionToX(mPlayFrame);
    // The 2-pixel pen reaches one column past playX, so a line starting just left of the area
    // still needs drawing.
    if (playX >= first - 1 && playX <= last) {
        dc.SetPen(wxPen(kPlayLine, 2));
        dc.DrawLine(playX, kRulerHeight, playX, height);
    }
}
