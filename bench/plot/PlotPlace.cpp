/*
 * Picks where a window goes next to another on the screen: four candidate rectangles, right, left,
 * below and above, each cut to the room on its side, and keeps the largest by area that is still
 * at least the least size.
 */
#include "bench/plot/PlotPlace.h"

#include <algorithm>

namespace {

// `start` moved so that `length` from it stays within [low, high), where it can.
int Within(int start, int length, int low, int high) {
    // Example: start 900, length 300 and range [0, 1080) give 780; when length exceeds the whole
    // range the result is low.
    return std::max(low, std::min(start, high - length));
}

}  // namespace

wxRect PlaceBeside(const wxRect& bench, const wxRect& screen, const wxSize& wanted,
                   const wxSize& least, int gap) {
    const int screenRight = screen.x + screen.width;
    const int screenBottom = screen.y + screen.height;
    const int benchRight = bench.x + bench.width;
    const int benchBottom = bench.y + bench.height;
    // The room on each side, across and along the workbench.
    const int roomRight = screenRight - (benchRight + gap);
    const int roomLeft = bench.x - gap - screen.x;
    const int roomBelow = screenBottom - (benchBottom + gap);
    const int roomAbove = bench.y - gap - screen.y;
    const int tall = std::min(wanted.y, screen.height);
    const int wide = std::min(wanted.x, screen.width);

    wxRect best;
    long bestArea = 0;
    // Candidates are taken in order and only a strictly larger area replaces the best, so on equal
    // areas the earlier side wins; if none passes, best stays the default empty rectangle.
    const auto consider = [&](const wxRect& place) {
        const long area = long(place.width) * place.height;
        if (place.width >= least.x && place.height >= least.y && area > bestArea) {
            best = place;
            bestArea = area;
        }
    };
    const int besideY = Within(bench.y, tall, screen.y, screenBottom);
    const int besideX = Within(bench.x, wide, screen.x, screenRight);
    const int rightWidth = std::min(wanted.x, roomRight);
    consider(wxRect(benchRight + gap, besideY, rightWidth, tall));
    const int leftWidth = std::min(wanted.x, roomLeft);
    consider(wxRect(bench.x - gap - leftWidth, besideY, leftWidth, tall));
    const int belowHeight = std::min(wanted.y, roomBelow);
    consider(wxRect(besideX, benchBottom + gap, wide, belowHeight));
    const int aboveHeight = std::min(wanted.y, roomAbove);
    consider(wxRect(besideX, bench.y - gap - aboveHeight, wide, aboveHeight));
    return best;
}
