// Placement, fixed-aspect sizing and picture fitting of the main window.
#include <gtest/gtest.h>

#include <cmath>

#include "app/window/window_rules.h"

namespace velnora::test {
namespace {

using host::CFrameExtents;
using host::CRect;

// One placeWindow case: the usable desktop area, the frame extents, the requested client size, and
// the expected placement, or nullopt when not even the frame fits.
struct CPlaceCase {
    const char* name;
    CRect desktop;
    CFrameExtents frame;
    int32_t width;
    int32_t height;
    std::optional<CWindowPlacement> expected;
};

TEST(WindowRules, PlacesCentredOrShrunkToFit)
{
    const CFrameExtents decorated { 8, 31, 8, 8 }; // 16 x 39 of frame
    // A placement holds the outer position, the client size and a flag that is set where the
    // client had to shrink. An 800x600 client plus the 16x39 frame is 816x639, centred at ((1920 -
    // 816) / 2, (1080 - 639) / 2) = (552, 220) after rounding down. Shrinking keeps the aspect: a
    // width of 1008 gives 1008 * 720 / 1280 = 567 high, and the panel case's height of 1048 gives
    // a width of 1863. A size of 0 fills the usable area less the frame, 1904x1041, without
    // setting the flag.
    const CPlaceCase cases[] = {
        { "centred", { 0, 0, 1920, 1080 }, decorated, 800, 600, CWindowPlacement { 552, 220, 800, 600, false } },
        // the hardware case: client width = desktop width - frame width, 16:9 kept, vertically centred
        { "wide game on a small desktop", { 0, 0, 1024, 768 }, decorated, 1280, 720,
            CWindowPlacement { 0, 100, 1008, 567, true } },
        { "tall game on a wide desktop", { 0, 0, 1920, 1080 }, {}, 600, 1200,
            CWindowPlacement { 690, 0, 540, 1080, true } },
        { "outer size exactly the desktop", { 0, 0, 1040, 807 }, decorated, 1024, 768,
            CWindowPlacement { 0, 0, 1024, 768, false } },
        { "one pixel too high", { 0, 0, 1040, 806 }, decorated, 1024, 768,
            CWindowPlacement { 8, 0, 1023, 767, true } },
        { "size 0 takes the desktop", { 0, 0, 1920, 1080 }, decorated, 0, 0,
            CWindowPlacement { 0, 0, 1904, 1041, false } },
        { "second display", { 1920, 0, 1280, 1024 }, {}, 640, 480, CWindowPlacement { 2240, 272, 640, 480, false } },
        { "panel above the usable area", { 0, 32, 1920, 1048 }, {}, 1920, 1080,
            CWindowPlacement { 28, 32, 1863, 1048, true } },
        { "desktop smaller than the frame", { 0, 0, 10, 10 }, decorated, 800, 600, std::nullopt },
    };
    for (const CPlaceCase& c : cases)
        EXPECT_EQ(placeWindow(c.desktop, c.frame, c.width, c.height), c.expected) << c.name;
}

TEST(WindowRules, ClientRectOfAPlacementIsInsideTheFrame)
{
    const CWindowPlacement placement { 100, 50, 800, 600 };
    // The client rect is the placement position moved by the left and top extents, 100 + 8 and 50
    // + 31, with the client size unchanged.
    EXPECT_EQ(placement.clientRect({ 8, 31, 8, 8 }), (CRect { 108, 81, 800, 600 }));
}

struct CSizingCase {
    const char* name;
    CRect before;
    CRect after;
    CRect expected;
};

TEST(AspectSizer, EachEdgeDrivesTheOtherSide)
{
    const CRect start { 100, 100, 800, 600 };
    // Dragging the top or bottom edge sets the width from the height, and dragging the left or
    // right edge sets the height from the width. Edges opposite the dragged ones stay put, so the
    // top-left drag to 900x700 gets a height of 675 and y = 700 - 675 = 25.
    const CSizingCase cases[] = {
        { "bottom edge: width follows", start, { 100, 100, 800, 900 }, { 100, 100, 1200, 900 } },
        { "top edge: width follows, bottom stays", start, { 100, 40, 800, 660 }, { 100, 40, 880, 660 } },
        { "right edge: height follows", start, { 100, 100, 400, 600 }, { 100, 100, 400, 300 } },
        { "left edge: height follows, right stays", start, { 0, 100, 900, 600 }, { 0, 100, 900, 675 } },
        { "bottom-right corner: width leads", start, { 100, 100, 1000, 700 }, { 100, 100, 1000, 750 } },
        { "top-left corner: right and bottom stay", start, { 0, 0, 900, 700 }, { 0, 25, 900, 675 } },
        { "moved, not resized", start, { 300, 200, 800, 600 }, { 300, 200, 800, 600 } },
    };
    for (const CSizingCase& c : cases) {
        CAspectSizer sizer(4.0f / 3.0f);
        EXPECT_EQ(sizer.adjust(CAspectSizer::movedEdges(c.before, c.after), c.after), c.expected) << c.name;
    }
}

TEST(AspectSizer, ACornerContinuesTheDirectionUsedLast)
{
    // The sizer remembers which dimension led last, so the same corner drag gives different
    // results after a bottom-edge drag than after a side drag.
    CAspectSizer sizer(4.0f / 3.0f);
    // a bottom-edge drag makes the height lead...
    const CRect tall = sizer.adjust(EDGE_BOTTOM, { 0, 0, 800, 750 });
    EXPECT_EQ(tall, (CRect { 0, 0, 1000, 750 }));
    // ...so a corner drag that grows both keeps taking the width from the height
    EXPECT_EQ(sizer.adjust(EDGE_RIGHT | EDGE_BOTTOM, { 0, 0, 1400, 900 }), (CRect { 0, 0, 1200, 900 }));
    // a side drag hands the lead back to the width
    EXPECT_EQ(sizer.adjust(EDGE_RIGHT, { 0, 0, 400, 900 }), (CRect { 0, 0, 400, 300 }));
    EXPECT_EQ(sizer.adjust(EDGE_RIGHT | EDGE_BOTTOM, { 0, 0, 800, 900 }), (CRect { 0, 0, 800, 600 }));
}

struct CFitCase {
    const char* name;
    int32_t clientWidth, clientHeight, drawableWidth, drawableHeight;
    bool sideCut;
    CRect target;
    // a desktop point and the picture pixel it lands on
    float pointX, pointY;
    int32_t pixelX, pixelY;
};

TEST(PictureFit, LetterboxesOnTheDrawableAndMapsPointsBack)
{
    // For the wide window the scale is 800 / 1440 and the offset is -240 * 800 / 1440. So 960.9
    // maps to 400.5, which floors to 400, and 100 maps to -77.8, which floors to -78. The target
    // is in drawable pixels while points are in client units: in the high DPI fullscreen case the
    // 2400x1800 target sits at client x 120, so 720.75 maps to (720.75 - 120) * 800 / 1200 =
    // 400.5.
    const CFitCase cases[] = {
        { "same size", 800, 600, 800, 600, false, { 0, 0, 800, 600 }, 10.5f, 20.5f, 10, 20 },
        { "high DPI, twice the pixels", 800, 600, 1600, 1200, false, { 0, 0, 1600, 1200 }, 400.5f, 300.5f, 400, 300 },
        { "wide window: side bars", 1920, 1080, 1920, 1080, false, { 240, 0, 1440, 1080 }, 960.9f, 540.9f, 400, 300 },
        { "left bar is outside the picture", 1920, 1080, 1920, 1080, false, { 240, 0, 1440, 1080 }, 100.0f, 0.0f,
            -78, 0 },
        { "tall window: bars above and below", 800, 1000, 800, 1000, false, { 0, 200, 800, 600 }, 400.5f, 200.5f,
            400, 0 },
        { "side cut fills the width", 1920, 1080, 1920, 1080, true, { 0, -180, 1920, 1440 }, 961.2f, 541.2f, 400,
            300 },
        { "high DPI fullscreen", 1440, 900, 2880, 1800, false, { 240, 0, 2400, 1800 }, 720.75f, 450.75f, 400, 300 },
    };
    for (const CFitCase& c : cases) {
        const CPictureFit fit = fitPicture(c.clientWidth, c.clientHeight, c.drawableWidth, c.drawableHeight, 800, 600,
            c.sideCut);
        EXPECT_EQ(fit.target, c.target) << c.name;
        EXPECT_EQ(fit.view.width, 800) << c.name;
        EXPECT_EQ(fit.view.height, 600) << c.name;
        // Floors rather than truncates, so points left of or above the picture give negative
        // pixels instead of 0.
        const auto mapped = [&](float p, float scale, float offset) {
            return static_cast<int32_t>(std::floor(p * scale + offset));
        };
        EXPECT_EQ(mapped(c.pointX, fit.view.scaleX, fit.view.offsetX), c.pixelX) << c.name;
        EXPECT_EQ(mapped(c.pointY, fit.view.scaleY, fit.view.offsetY), c.pixelY) << c.name;
    }
}

TEST(PictureFit, DrawableViewScalesPointsToPixels)
{
    const host::CEngineView view = drawableView(800, 600, 1600, 1200);
    // A drawable twice the client size gives a scale of 2 with no offset.
    EXPECT_EQ(view, (host::CEngineView { 1600, 1200, 2.0f, 2.0f, 0.0f, 0.0f }));
}

} // namespace
} // namespace velnora::test
