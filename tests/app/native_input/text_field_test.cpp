// CTextField: the text follows every edit, Enter finishes only once the
// field is more than a second old, and moving it keeps the text.
#include "app/native_input/text_field.h"

#include "gfx/soft/software_renderer.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/virtual_clock.h"
#include "host/key_codes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace velnora {
namespace {

using host::CHostEvent;

class TextFieldTest : public testing::Test {
protected:
    // Members initialise in declaration order, so messages, window and clock exist before field is
    // built from window and clock.
    TextFieldTest()
        : window(host::CWindowRequest { "", 800, 600 }, messages)
        , field(window, clock)
    {
        field.setCommitCallback([this](const std::string& text) { committed.push_back(text); });
        field.setFinishCallback([this] { ++finished; });
    }
    bool key(int32_t code) { return field.handleEvent(CHostEvent::key(true, code)); }

    std::ostringstream messages;
    headless::CHeadlessWindow window;
    headless::CVirtualClock clock;
    CTextField field;
    std::vector<std::string> committed;
    int finished = 0;
};

TEST_F(TextFieldTest, EveryEditIsCommitted)
{
    // create returns false on success and does not commit the default text.
    ASSERT_FALSE(field.create(10, 20, 200, 24, "ab"));
    EXPECT_TRUE(committed.empty());
    field.handleEvent(CHostEvent::textInput("c"));
    key(KEY_LEFT); // moves only: nothing to commit
    key(KEY_BACK);
    // Inserting c commits "abc", Left only moves the caret, and Backspace then removes the b
    // before the caret.
    EXPECT_EQ(committed, (std::vector<std::string> { "abc", "ac" }));
    EXPECT_EQ(field.getText(), "ac");
    EXPECT_TRUE(key(KEY_F1)); // not an editing key: left to the window
}

TEST_F(TextFieldTest, EnterFinishesOnlyAfterOneSecond)
{
    struct CCase {
        uint32_t after;
        int finishes;
    };
    // Enter 0 ms and 1000 ms after create does not finish; only 1001 ms does, so the field must be
    // more than a second old.
    for (const CCase& c : { CCase { 0, 0 }, CCase { 1000, 0 }, CCase { 1001, 1 } }) {
        SCOPED_TRACE(c.after);
        CTextField fresh(window, clock);
        int count = 0;
        std::string last;
        fresh.setFinishCallback([&] { ++count; });
        fresh.setCommitCallback([&](const std::string& text) { last = text; });
        // The clock is set before create, so the field's age is measured from 5000 ms.
        clock.setTime(5000);
        ASSERT_FALSE(fresh.create(0, 0, 100, 20, "t"));
        clock.setTime(5000 + c.after);
        EXPECT_FALSE(fresh.handleEvent(CHostEvent::key(true, KEY_RETURN)));
        EXPECT_EQ(last, "t"); // committed either way
        EXPECT_EQ(count, c.finishes);
        // A second Enter in the same frame does not finish again.
        fresh.handleEvent(CHostEvent::key(true, KEY_RETURN));
        EXPECT_EQ(count, c.finishes);
        // A finished field goes inactive, while an Enter that came too early leaves it active.
        EXPECT_EQ(fresh.isActive(), c.finishes == 0);
    }
}

TEST_F(TextFieldTest, CreateAgainMovesAndKeepsTheText)
{
    ASSERT_FALSE(field.create(10, 20, 200, 24, "keep"));
    // An empty default on a second create keeps the old text; a non-empty one replaces it.
    ASSERT_FALSE(field.create(30, 40, 300, 32, ""));
    EXPECT_EQ(field.getX(), 30);
    EXPECT_EQ(field.getHeight(), 32);
    EXPECT_EQ(field.getText(), "keep");
    ASSERT_FALSE(field.create(30, 40, 300, 32, "new"));
    EXPECT_EQ(field.getText(), "new");
    // A zero width or a negative height makes create return true, a failure.
    EXPECT_TRUE(field.create(0, 0, 0, 10, ""));
    EXPECT_TRUE(field.create(0, 0, 10, -1, ""));
}

TEST_F(TextFieldTest, DrawsAWhiteBoxAtItsPlace)
{
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.initialize(800, 600));
    renderer.backBuffer().fill(0xFF000000);
    ASSERT_FALSE(field.create(100, 50, 200, 24, ""));
    field.draw(renderer);
    // Inside the box at x 250, y 60 the low byte is near 0xFF; x 99 lies just left of x 100 and y
    // 74 = 50 + 24 lies just below the box, so both stay black.
    EXPECT_NEAR(renderer.backBuffer().getPixel({ 250, 60 }) & 0xFF, 0xFF, 1);
    EXPECT_EQ(renderer.backBuffer().getPixel({ 99, 60 }) & 0xFFFFFF, 0);
    EXPECT_EQ(renderer.backBuffer().getPixel({ 250, 74 }) & 0xFFFFFF, 0);
}

} // namespace
} // namespace velnora
