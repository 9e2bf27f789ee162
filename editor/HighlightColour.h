// The colour of the highlighted paren pair against the theme's background: the stock red,
// unless red is hard to read there, then the nearest red that is readable. Needs no display.
#pragma once

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The contrast ratio of two colours, from 1 (the same) to 21 (black and white), as the
// accessibility guidelines define it.
double Contrast(Rgb a, Rgb b);

// Red counts as readable at a contrast of 3:1 (the guidelines' floor for bold and large text
// and for marks in a user interface). On a background darker than red the red is lightened
// towards white, on a lighter one darkened, just as far as needed (or as far as helps most).
constexpr double kReadableContrast = 3.0;
Rgb HighlightRed(Rgb background);
