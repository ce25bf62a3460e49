// The video volume curve and the letterbox placement of full-window videos.
#include "video/full_window_player.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

TEST(FullWindowPlayer, VolumeCurve)
{
    const std::pair<int32_t, int32_t> cases[] = {
        { 1000, 0 }, { 5000, 0 }, { 999, -1 }, { 500, -602 }, { 100, -2000 }, { 1, -6000 }, { 0, -10000 }, { -3, -10000 },
    };
    for (const auto& [volume, hundredths] : cases)
        EXPECT_EQ(videoVolumeToHundredths(volume), hundredths) << volume;
}

TEST(FullWindowPlayer, PlacementLetterboxesAndCentres)
{
    struct CCase {
        int32_t w, h, cw, ch;
        CVideoPlacement expected;
    };
    const CCase cases[] = {
        { 640, 480, 800, 600, { 0, 0, 800, 600 } },   // same shape
        { 1920, 1080, 800, 600, { 0, 75, 800, 450 } }, // wider: bars above and below
        { 640, 480, 1920, 1080, { 240, 0, 1440, 1080 } }, // narrower: bars at the sides
        { 100, 100, 801, 600, { 100, 0, 600, 600 } },  // odd margin halves round down
        { 0, 10, 800, 600, { 0, 0, 0, 0 } },
    };
    for (const CCase& c : cases) {
        const CVideoPlacement p = placeVideo(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(p.x, c.expected.x) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(p.y, c.expected.y) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    }
}

} // namespace
} // namespace velnora
