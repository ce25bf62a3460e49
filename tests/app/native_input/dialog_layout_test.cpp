// The dialog's geometry: sizes from the text, clamping to the window with
// scroll bars, the frame fitting inside, and the buttons' places.
#include "app/native_input/dialog_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace velnora {
namespace {

// Per the cases, the client area is at least 240 wide and 60 plus 20 per line tall: 80 for one
// line, 120 for three. A wider message widens it, but input mode ignores text width. When clamped,
// the frame takes 2 across and 26 down, so a 1000-wide message in an 800 window gets 798 and a
// scroll bar.
TEST(DialogLayout, Sizes)
{
    struct CCase {
        const char* name;
        bool inputMode;
        int32_t lines;
        int32_t widest;
        int32_t windowWidth;
        int32_t windowHeight;
        int32_t width;
        int32_t height;
        bool hScroll;
        bool vScroll;
    };
    const std::vector<CCase> cases = {
        { "three message lines", false, 3, 100, 800, 600, 240, 120, false, false },
        { "one line", false, 1, 100, 800, 600, 240, 80, false, false },
        { "wide message grows", false, 1, 500, 800, 600, 500, 80, false, false },
        { "input mode ignores the text width", true, 1, 500, 800, 600, 240, 80, false, false },
        // Clamped to the window, then the frame's share comes off.
        { "wider than the window scrolls", false, 2, 1000, 800, 600, 800 - 2, 100, true, false },
        { "taller than the window scrolls", false, 40, 100, 800, 600, 240, 600 - 26, false, true },
        { "input mode never scrolls", true, 1, 0, 200, 600, 198, 80, false, false },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument asks for a Cancel button; passing false gives Cancel a zero width,
        // as the centring test shows.
        const auto layout = CDialogLayout::compute(c.inputMode, true, c.lines, c.widest, c.windowWidth, c.windowHeight);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->clientWidth, c.width);
        EXPECT_EQ(layout->clientHeight, c.height);
        EXPECT_EQ(layout->horizontalScroll, c.hScroll);
        EXPECT_EQ(layout->verticalScroll, c.vScroll);
        // The whole panel stays inside the window.
        EXPECT_GE(layout->frame.left, 0);
        EXPECT_GE(layout->frame.top, 0);
        EXPECT_LE(layout->frame.left + layout->frame.width, c.windowWidth);
        EXPECT_LE(layout->frame.top + layout->frame.height, c.windowHeight);
    }
}

TEST(DialogLayout, ControlsAndCentring)
{
    const auto both = CDialogLayout::compute(false, true, 3, 0, 800, 600);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->edit.left, 10);
    EXPECT_EQ(both->edit.top, 10);
    EXPECT_EQ(both->edit.width, 220);
    EXPECT_EQ(both->edit.height, 60);
    // (240 / 2 - 100) / 2 = 10 and 120 + 10; the row 40 above the bottom.
    EXPECT_EQ(both->ok.left, 10);
    EXPECT_EQ(both->cancel.left, 130);
    EXPECT_EQ(both->ok.top, 80);
    EXPECT_EQ(both->ok.width, 100);
    EXPECT_EQ(both->ok.height, 30);
    // The frame is the client area plus 2 across and 26 down (242x146), centred in the window. The
    // client area sits 1 pixel in from the frame's left and 25 down from its top.
    EXPECT_EQ(both->frame.left, (800 - 242) / 2);
    EXPECT_EQ(both->frame.top, (600 - 146) / 2);
    EXPECT_EQ(both->client.left, both->frame.left + 1);
    EXPECT_EQ(both->client.top, both->frame.top + 25);

    // Without Cancel, OK is centred across the whole client width: (240 - 100) / 2 = 70.
    const auto alone = CDialogLayout::compute(false, false, 1, 0, 800, 600);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->ok.left, 70);
    EXPECT_EQ(alone->cancel.width, 0);
}

TEST(DialogLayout, NoWindowAreaFails)
{
    // A zero window width or height yields no layout, in either mode.
    EXPECT_FALSE(CDialogLayout::compute(false, true, 1, 0, 0, 600));
    EXPECT_FALSE(CDialogLayout::compute(true, true, 1, 0, 800, 0));
}

} // namespace
} // namespace velnora
