// The highlight's red against backgrounds: stock red wherever it reads, else the nearest red
// that does.
#include <gtest/gtest.h>

#include "editor/HighlightColour.h"

namespace {

TEST(HighlightColour, RedUnlessUnreadable) {
    const Rgb red{255, 0, 0};
    const struct {
        const char* what;
        Rgb background;
        bool stockRed;
        bool lighter;
    } cases[] = {
        {"white", {255, 255, 255}, true, false},
        {"black", {0, 0, 0}, true, false},
        {"a dark theme's grey", {0x2d, 0x2d, 0x2d}, true, false},
        {"deep red", {0x90, 0x00, 0x00}, false, true},
        {"blue", {0x30, 0x30, 0xc0}, false, true},
        {"dark grey", {0x50, 0x50, 0x50}, false, true},
        {"light pink", {0xff, 0xa0, 0xa0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rgb chosen = HighlightRed(c.background);
        EXPECT_EQ(chosen == red, c.stockRed);
        EXPECT_GE(Contrast(chosen, c.background), kReadableContrast);
        // Still a red: the red channel leads.
        EXPECT_GT(int(chosen.r), int(chosen.g) + 50);
        EXPECT_EQ(chosen.g, chosen.b);
        if (!c.stockRed) {
            EXPECT_EQ(chosen.g > 0, c.lighter);
        }
    }
    EXPECT_DOUBLE_EQ(Contrast({0, 0, 0}, {255, 255, 255}), 21.0);
}

}  // namespace
