// The main window's rules on a recording desktop window: window buttons
// offered to the scenario, fullscreen there and back, fixed aspect, screen saver.
#include <gtest/gtest.h>

#include <vector>

#include "app/window/game_window.h"
#include "fake_desktop_window.h"
#include "host/key_codes.h"

namespace velnora::test {
namespace {

using host::CHostEvent;
using host::CRect;
using host::EVENT;

// Stands in for the scenario: it records every window button kind it is offered, answers with
// consumes, and counts refits and redraws so that tests can check the window asked for them.
class CRecordingOwner : public IWindowOwner {
public:
    bool windowButtonEvent(int32_t kind) override
    {
        offered.push_back(kind);
        return consumes;
    }
    bool keepsMaximisedWindow() override { return keepMaximised; }
    void refitDisplay() override { ++refits; }
    void redraw() override { ++redraws; }

    std::vector<int32_t> offered;
    bool consumes = false;
    bool keepMaximised = false;
    int32_t refits = 0;
    int32_t redraws = 0;
};

class GameWindowTest : public ::testing::Test {
protected:
    // A 1920x1080 desktop with frame extents of 2, 30, 2 and 2 and an 800x600 client. The place
    // call in SetUp centres it, so the outer 804x632 window lands at (558, 224) and the client at
    // (560, 254).
    CFakeDesktopWindow desktop { { 0, 0, 1920, 1080 }, { 2, 30, 2, 2 }, { 0, 0, 800, 600 } };
    CRecordingOwner owner;
    CGameWindow window { desktop, owner };

    void SetUp() override { ASSERT_TRUE(window.place(800, 600)); }
    // Updates the fake desktop's levels before the window sees the event, so a modifier pressed
    // earlier is already held when the next key arrives.
    CGameWindow::RESULT send(CHostEvent event)
    {
        desktop.levels.apply(event);
        return window.handleEvent(event);
    }
    // Presses and releases Alt and Enter in order, and returns the window's answer to the Enter
    // press.
    CGameWindow::RESULT altEnter()
    {
        send(CHostEvent::key(true, KEY_LMENU));
        const CGameWindow::RESULT result = send(CHostEvent::key(true, KEY_RETURN));
        send(CHostEvent::key(false, KEY_RETURN));
        send(CHostEvent::key(false, KEY_LMENU));
        return result;
    }
};

TEST_F(GameWindowTest, PlacesTheClientCentredInsideTheFrame)
{
    EXPECT_EQ(desktop.client, (CRect { 560, 254, 800, 600 }));
}

TEST_F(GameWindowTest, CloseIsOfferedToTheScenarioFirst)
{
    owner.consumes = true;
    EXPECT_EQ(send(CHostEvent::simple(EVENT::WINDOW_CLOSE)), CGameWindow::RESULT_HANDLED);
    owner.consumes = false;
    EXPECT_EQ(send(CHostEvent::simple(EVENT::WINDOW_CLOSE)), CGameWindow::RESULT_CLOSE);
    EXPECT_EQ(owner.offered, (std::vector<int32_t> { WINDOW_BUTTON_CLOSE, WINDOW_BUTTON_CLOSE }));
}

TEST_F(GameWindowTest, AltF4IsTheCloseButton)
{
    owner.consumes = true;
    send(CHostEvent::key(true, KEY_LMENU));
    // KEY_F1 + 3 is F4. With Alt held it is offered as the close button, and because the scenario
    // consumes it the result is RESULT_HANDLED.
    EXPECT_EQ(send(CHostEvent::key(true, KEY_F1 + 3)), CGameWindow::RESULT_HANDLED);
    EXPECT_EQ(owner.offered, (std::vector<int32_t> { WINDOW_BUTTON_CLOSE }));
}

// Each toggle is first offered to the scenario as the maximise button and refits the display once.
// The windowed rect saved when entering fullscreen comes back when leaving it.
TEST_F(GameWindowTest, AltEnterTogglesFullscreenAndBackToTheSamePlaceAndSize)
{
    const CRect before = desktop.client;
    altEnter();
    EXPECT_TRUE(desktop.fullscreen);
    EXPECT_EQ(desktop.client, desktop.desktop);
    altEnter();
    EXPECT_FALSE(desktop.fullscreen);
    EXPECT_EQ(desktop.client, before);
    EXPECT_EQ(owner.refits, 2);
    EXPECT_EQ(owner.offered, (std::vector<int32_t> { WINDOW_BUTTON_MAXIMISE, WINDOW_BUTTON_MAXIMISE }));
}

TEST_F(GameWindowTest, LeavingFullscreenTakesTheRequestedSizeAtTheSavedPosition)
{
    desktop.client = { 100, 120, 1000, 750 }; // the user moved and resized the window
    window.setFullscreen(true);
    window.setFullscreen(false);
    // Only the position is kept from the user's move; the size returns to the 800x600 requested in
    // place.
    EXPECT_EQ(desktop.client, (CRect { 100, 120, 800, 600 }));
}

TEST_F(GameWindowTest, AConsumedAltEnterLeavesTheWindowAlone)
{
    owner.consumes = true;
    // When the scenario consumes the maximise button, handleEvent returns RESULT_PASS and the
    // window stays windowed.
    EXPECT_EQ(altEnter(), CGameWindow::RESULT_PASS);
    EXPECT_FALSE(desktop.fullscreen);
}

TEST_F(GameWindowTest, AHeldEnterTogglesOnce)
{
    send(CHostEvent::key(true, KEY_LMENU));
    send(CHostEvent::key(true, KEY_RETURN));
    CHostEvent repeat = CHostEvent::key(true, KEY_RETURN);
    // value = 1 makes this press a repeat. A second toggle would return the window to windowed, so
    // fullscreen after the repeat shows the repeat was ignored.
    repeat.value = 1;
    send(repeat);
    EXPECT_TRUE(desktop.fullscreen);
}

struct CButtonCase {
    const char* name;
    EVENT event;
    bool consumes;
    bool keepMaximised;
    bool minimisedAfter;
    bool maximisedAfter;
    bool fullscreenAfter;
};

TEST_F(GameWindowTest, MinimiseAndMaximiseAreTakenBackWhenTheScenarioConsumesThem)
{
    // Each case builds its own window, without calling place, over a desktop that has already
    // minimised or maximised. A consumed button is taken back. A maximise that is not consumed
    // becomes fullscreen, unless keepsMaximisedWindow allows a maximised window. A minimise that
    // is not consumed stays. Every case offers exactly one button and returns RESULT_HANDLED.
    const CButtonCase cases[] = {
        { "minimise consumed: restored", EVENT::WINDOW_MINIMISE, true, false, false, false, false },
        { "minimise not consumed: stays minimised", EVENT::WINDOW_MINIMISE, false, false, true, false, false },
        { "maximise consumed: taken back", EVENT::WINDOW_MAXIMISE, true, false, false, false, false },
        { "maximise becomes fullscreen", EVENT::WINDOW_MAXIMISE, false, false, false, false, true },
        { "maximised windows allowed", EVENT::WINDOW_MAXIMISE, false, true, false, true, false },
    };
    for (const CButtonCase& c : cases) {
        CFakeDesktopWindow fake { { 0, 0, 1920, 1080 }, {}, { 560, 240, 800, 600 } };
        CRecordingOwner recorder;
        CGameWindow game(fake, recorder);
        recorder.consumes = c.consumes;
        recorder.keepMaximised = c.keepMaximised;
        // the desktop has already done what the button asks
        (c.event == EVENT::WINDOW_MINIMISE ? fake.minimised : fake.maximised) = true;
        EXPECT_EQ(game.handleEvent(CHostEvent::simple(c.event)), CGameWindow::RESULT_HANDLED) << c.name;
        EXPECT_EQ(fake.minimised, c.minimisedAfter) << c.name;
        EXPECT_EQ(fake.maximised, c.maximisedAfter) << c.name;
        EXPECT_EQ(fake.fullscreen, c.fullscreenAfter) << c.name;
        EXPECT_EQ(recorder.offered.size(), 1u) << c.name;
    }
}

TEST_F(GameWindowTest, FixedAspectBottomEdgeDragChangesTheWidthToo)
{
    window.setFixedAspect(true);
    const CRect placed = desktop.client;
    desktop.client.height = 900; // the user drags the bottom edge
    // With a fixed 4:3 aspect, a height of 900 gives a width of 900 * 4 / 3 = 1200, with x and y
    // kept and the display refitted once.
    send({ EVENT::WINDOW_RESIZED, 0, desktop.client.width, desktop.client.height });
    EXPECT_EQ(desktop.client, (CRect { placed.x, placed.y, 1200, 900 }));
    EXPECT_EQ(owner.refits, 1);
}

TEST_F(GameWindowTest, WithoutFixedAspectAResizeIsOnlyRefitted)
{
    desktop.client.height = 900;
    send({ EVENT::WINDOW_RESIZED, 0, desktop.client.width, desktop.client.height });
    EXPECT_EQ(desktop.client.width, 800);
    EXPECT_EQ(owner.refits, 1);
}

TEST_F(GameWindowTest, ExposureAsksForAWholeFrame)
{
    EXPECT_EQ(send(CHostEvent::simple(EVENT::WINDOW_EXPOSED)), CGameWindow::RESULT_HANDLED);
    EXPECT_EQ(owner.redraws, 1);
}

struct CSaverCase {
    const char* name;
    std::vector<CHostEvent> events;
    CGameWindow::RESULT last;
};

TEST(GameWindowScreenSaver, InputEndsTheProgram)
{
    // In screen saver mode, a key or button press, the wheel, or a mouse move to a new position
    // returns RESULT_CLOSE. The first move only records the position, and releases pass. Nothing
    // is offered to the scenario.
    const CSaverCase cases[] = {
        { "a key", { CHostEvent::key(true, KEY_SPACE) }, CGameWindow::RESULT_CLOSE },
        { "a button", { CHostEvent::mouseButton(true, KEY_LBUTTON, 1, 1) }, CGameWindow::RESULT_CLOSE },
        { "the wheel", { CHostEvent::wheel(-1) }, CGameWindow::RESULT_CLOSE },
        { "the first position is only recorded", { CHostEvent::mouseMove(5, 5) }, CGameWindow::RESULT_PASS },
        { "the same position again", { CHostEvent::mouseMove(5, 5), CHostEvent::mouseMove(5, 5) },
            CGameWindow::RESULT_PASS },
        { "a movement after it", { CHostEvent::mouseMove(5, 5), CHostEvent::mouseMove(6, 5) },
            CGameWindow::RESULT_CLOSE },
        { "a key release is no input", { CHostEvent::key(false, KEY_SPACE) }, CGameWindow::RESULT_PASS },
    };
    for (const CSaverCase& c : cases) {
        CFakeDesktopWindow fake { { 0, 0, 1920, 1080 }, {}, { 0, 0, 800, 600 } };
        CRecordingOwner recorder;
        CGameWindow game(fake, recorder);
        game.setScreenSaverMode(true);
        CGameWindow::RESULT result = CGameWindow::RESULT_PASS;
        for (const CHostEvent& event : c.events)
            result = game.handleEvent(event);
        EXPECT_EQ(result, c.last) << c.name;
        EXPECT_TRUE(recorder.offered.empty()) << c.name;
    }
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// s.windowstouch reads the desktop's touch devices through the game window.
TEST_F(GameWindowTest, TheDesktopsTouchDeviceIsSeenThroughTheGameWindow)
{
    // hasTouchDevice follows the desktop's touch flag at each call, not just its value at
    // construction.
    EXPECT_FALSE(window.hasTouchDevice());
    desktop.touch = true;
    EXPECT_TRUE(window.hasTouchDevice());
}

} // namespace
} // namespace velnora::test
