/*
 * Measures contrast with the standard relative-luminance formula and, when pure red falls short of
 * kReadableContrast on a background, steps away from red until a candidate reaches it.
 */
#include "editor/HighlightColour.h"

#include <cmath>

namespace {

double Channel(unsigned char c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

}  // namespace

double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Rgb HighlightRed(Rgb background) {
    const Rgb red{255, 0, 0};
    if (Contrast(red, background) >= kReadableContrast) {
        return red;
    }
    const bool lighten = Luminance(background) < Luminance(red);
    Rgb best = red;
    // Up to 32 steps of 6: on a dark background green and blue rise together towards white, on a
    // light one red falls; the best contrast seen is kept for when no step reaches 3:1.
    for (int step = 1; step <= 32; ++step) {
        const auto k = static_cast<unsigned char>(step * 6);  // up to 192 of 255
        const Rgb candidate =
            lighten ? Rgb{255, k, k} : Rgb{static_cast<unsigned char>(255 - k), 0, 0};
        if (Contrast(candidate, background) > Contrast(best, background)) {
            best = candidate;
        }
        if (Contrast(candidate, background) >= kReadableContrast) {
            return candidate;
        }
    }
    return best;
}
