/*
 * Drives a CInput through the CInputRig harness to pin down its per-key state machine. Queued
 * keyboard, mouse, wheel and focus events become pressed, held, repeating, released and up states,
 * one update at a time. Keys driven from code through setKey and clickKey decide and repeat by
 * their own rules. Overrides replace query results until the next update, and resetAll discards
 * both states and queued edges. The mouse tests fix how window coordinates map through scale and
 * offset.
 */
#include <gtest/gtest.h>

#include "input/input_events.h"
#include "input_rig.h"

namespace velnora {
namespace {

using test::CInputRig;

// A real keyboard press decides on its first frame, unlike the driven keys below, and each edge
// state lasts exactly one update before the next one takes over.
TEST(KeyState, PressHoldReleaseEdges)
{
    CInputRig rig;
    rig.key(KEY_RETURN, true);
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_RETURN), CInputBase::STATE_PRESSED);
    EXPECT_TRUE(rig.input.isPressed(KEY_RETURN));
    EXPECT_TRUE(rig.input.isDecided(KEY_RETURN));
    EXPECT_TRUE(rig.input.isDown(KEY_RETURN));
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_RETURN), CInputBase::STATE_HELD);
    EXPECT_FALSE(rig.input.isPressed(KEY_RETURN));
    EXPECT_TRUE(rig.input.isDown(KEY_RETURN));
    rig.key(KEY_RETURN, false);
    rig.frame();
    EXPECT_TRUE(rig.input.isReleased(KEY_RETURN));
    EXPECT_FALSE(rig.input.isDown(KEY_RETURN));
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_RETURN), CInputBase::STATE_UP);
}

// frame(n) advances rig.now by n before updating, so two frame(250) calls put the key 500 ms past
// its press; repeating starts only once more than 500 ms have passed, and once it has, a plain
// frame still reports a push without a fresh press.
TEST(KeyState, RepeatStartsAfterTheDelay)
{
    CInputRig rig;
    rig.key(KEY_DOWN, true);
    rig.frame(); // pressed at rig.now
    const uint32_t pressed = rig.now;
    EXPECT_TRUE(rig.input.isPushed(KEY_DOWN));
    rig.frame(250);
    EXPECT_FALSE(rig.input.isPushed(KEY_DOWN));
    rig.frame(250); // exactly 500 ms: not yet
    ASSERT_EQ(rig.now - pressed, 500u);
    EXPECT_FALSE(rig.input.isPushed(KEY_DOWN));
    rig.frame(1);
    EXPECT_TRUE(rig.input.isPushed(KEY_DOWN));
    rig.frame();
    EXPECT_TRUE(rig.input.isPushed(KEY_DOWN));
    EXPECT_FALSE(rig.input.isPressed(KEY_DOWN));
}

TEST(KeyState, RepeatSurvivesTheClockWrap)
{
    CInputRig rig;
    // The clock starts 256 ms before the 32-bit wrap; the next frames put the key 400 ms and then
    // 600 ms past its press, read as held and then repeating even though the clock crosses zero in
    // between.
    rig.now = 0xFFFFFF00u;
    rig.key(KEY_SPACE, true);
    rig.frame();
    rig.frame(400); // wraps past zero
    EXPECT_EQ(rig.input.getState(KEY_SPACE), CInputBase::STATE_HELD);
    rig.frame(200);
    EXPECT_EQ(rig.input.getState(KEY_SPACE), CInputBase::STATE_REPEATING);
}

// Both edges arrive before a single update, yet they are spread over two frames instead of
// cancelling out.
TEST(KeyState, PressAndReleaseBetweenTwoFramesIsSeen)
{
    CInputRig rig;
    rig.key(KEY_A, true);
    rig.key(KEY_A, false);
    rig.frame();
    EXPECT_TRUE(rig.input.isPressed(KEY_A));
    rig.frame();
    EXPECT_TRUE(rig.input.isReleased(KEY_A));
}

TEST(KeyState, ClickKeyIsPressedReleasedUpOnThreeFrames)
{
    CInputRig rig;
    // clickKey queues a full press and release that plays out over three updates without any
    // keyboard event.
    rig.input.clickKey(KEY_RETURN);
    rig.frame();
    EXPECT_TRUE(rig.input.isPressed(KEY_RETURN));
    EXPECT_FALSE(rig.input.isDecided(KEY_RETURN)); // driven: decides on release
    rig.frame();
    EXPECT_TRUE(rig.input.isReleased(KEY_RETURN));
    EXPECT_TRUE(rig.input.isDecided(KEY_RETURN));
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_RETURN), CInputBase::STATE_UP);
    EXPECT_FALSE(rig.input.isDecided(KEY_RETURN));
}

TEST(KeyState, SetKeyHoldsUntilReleasedWhateverTheKeyboardSays)
{
    CInputRig rig;
    // setKey(true) keeps the key down regardless of the keyboard; three 400 ms frames total 1200
    // ms, far past the repeat delay, yet the state never moves beyond held.
    rig.input.setKey(KEY_SHIFT, true);
    std::vector<int32_t> states;
    for (int i = 0; i < 3; ++i) {
        rig.frame(400);
        states.push_back(rig.input.getState(KEY_SHIFT));
    }
    EXPECT_EQ(states, (std::vector<int32_t> { 1, 2, 2 })); // driven keys do not repeat
    EXPECT_TRUE(rig.input.wasInjectedThisFrame());
    rig.input.setKey(KEY_SHIFT, false);
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_SHIFT), CInputBase::STATE_RELEASED);
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_SHIFT), CInputBase::STATE_UP);
    // the keyboard counts again
    rig.key(KEY_SHIFT, true);
    rig.frame();
    EXPECT_TRUE(rig.input.isPressed(KEY_SHIFT));
}

TEST(KeyState, SetKeyDownThenUpInOneFrameStillClicks)
{
    CInputRig rig;
    // A down and an up set within one frame are not merged: the queue still yields press, release
    // and up on successive updates, and only the release frame decides, as with clickKey.
    rig.input.setKey(KEY_LBUTTON, true);
    rig.input.setKey(KEY_LBUTTON, false);
    std::vector<int32_t> states;
    std::vector<bool> decided;
    for (int i = 0; i < 3; ++i) {
        rig.frame();
        states.push_back(rig.input.getState(KEY_LBUTTON));
        decided.push_back(rig.input.isDecided(KEY_LBUTTON));
    }
    EXPECT_EQ(states, (std::vector<int32_t> { 1, 4, 0 }));
    EXPECT_EQ(decided, (std::vector<bool> { false, true, false }));
}

TEST(KeyState, SetKeyIgnoresRepeatsOfTheSameLevel)
{
    CInputRig rig;
    rig.input.setKey(KEY_A, true);
    rig.frame();
    rig.frame();
    rig.input.setKey(KEY_A, true); // already held: nothing new
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_A), CInputBase::STATE_HELD);
    rig.input.setKey(KEY_A, false);
    rig.input.setKey(KEY_A, false);
    rig.frame();
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_A), CInputBase::STATE_UP);
}

TEST(KeyState, ReleaseKeyDropsTheKeyWithoutAnEdge)
{
    CInputRig rig;
    rig.input.setKey(KEY_LBUTTON, true);
    rig.frame();
    rig.frame();
    // releaseKey takes a driven key straight to up on the next update, with no released frame that
    // could read as a click.
    rig.input.releaseKey(KEY_LBUTTON);
    rig.frame();
    EXPECT_EQ(rig.input.getState(KEY_LBUTTON), CInputBase::STATE_UP);
    EXPECT_FALSE(rig.input.isReleased(KEY_LBUTTON));
}

TEST(KeyState, WheelIsConsumedByTheFirstRead)
{
    CInputRig rig;
    // handleEvent reports a non-zero wheel step as handled and a zero step as not; isDecided on a
    // wheel key consumes it, so the second read right after is false.
    EXPECT_TRUE(rig.input.handleEvent(host::CHostEvent::wheel(1)));
    rig.frame();
    EXPECT_TRUE(rig.input.isDecided(KEY_WHEEL_UP));
    EXPECT_FALSE(rig.input.isDecided(KEY_WHEEL_UP));
    rig.input.handleEvent(host::CHostEvent::wheel(-2));
    EXPECT_TRUE(rig.input.isDown(KEY_WHEEL_DOWN)); // readable before the next update
    EXPECT_FALSE(rig.input.isPushed(KEY_WHEEL_DOWN));
    EXPECT_FALSE(rig.input.handleEvent(host::CHostEvent::wheel(0)));
}

TEST(KeyState, NothingCountsInTheBackground)
{
    CInputRig rig;
    rig.key(KEY_RETURN, true);
    // Losing focus hides the key still down in the source and moves the reported mouse to -1, -1;
    // regaining focus makes the same key count again without a new press.
    rig.source.apply(host::CHostEvent::simple(host::EVENT::FOCUS_LOST));
    rig.frame();
    EXPECT_FALSE(rig.input.isDown(KEY_RETURN));
    EXPECT_EQ(rig.input.getMousePos(), (CInputBase::TMousePoint<float> { -1, -1 }));
    rig.source.apply(host::CHostEvent::simple(host::EVENT::FOCUS_GAINED));
    rig.frame();
    EXPECT_TRUE(rig.input.isDown(KEY_RETURN));
}

TEST(KeyState, MouseButtonsCountOnlyOverTheClientArea)
{
    CInputRig rig;
    // After MOUSE_LEAVE the held button stops counting while the keyboard key still counts; a move
    // to 5, 5 brings the pointer back and the still-held button counts again.
    rig.button(KEY_LBUTTON, true);
    rig.source.apply(host::CHostEvent::simple(host::EVENT::MOUSE_LEAVE));
    rig.key(KEY_RETURN, true);
    rig.frame();
    EXPECT_FALSE(rig.input.isDown(KEY_LBUTTON));
    EXPECT_TRUE(rig.input.isDown(KEY_RETURN));
    rig.source.apply(host::CHostEvent::mouseMove(5, 5));
    rig.frame();
    EXPECT_TRUE(rig.input.isDown(KEY_LBUTTON));
}

TEST(KeyState, KeysOutsideTheRangeAreNeverDown)
{
    CInputRig rig;
    // Codes beyond both ends of the key range, including the int32 extremes, must read as never
    // down or decided, and each mutator must ignore them; the final update then runs over whatever
    // they left behind.
    for (int32_t key : { -1, 320, INT32_MAX, INT32_MIN }) {
        EXPECT_FALSE(rig.input.isDown(key));
        EXPECT_FALSE(rig.input.isDecided(key));
        rig.input.setKey(key, true);
        rig.input.clickKey(key);
        rig.input.releaseKey(key);
        rig.input.setOverride(key, 0xFF);
    }
    rig.frame();
}

TEST(KeyState, ResetAllForgetsStatesAndQueues)
{
    CInputRig rig;
    // A queued click and a wheel step are both pending after one update; resetAll must drop the
    // queued release as well as the current state.
    rig.input.clickKey(KEY_ESCAPE);
    rig.input.setWheel(true);
    rig.frame();
    rig.input.resetAll();
    EXPECT_EQ(rig.input.getState(KEY_ESCAPE), CInputBase::STATE_UP);
    EXPECT_FALSE(rig.input.hasQueuedStates(KEY_ESCAPE));
    EXPECT_FALSE(rig.input.isDown(KEY_WHEEL_UP));
}

TEST(KeyState, ResetAllDropsAPressMadeWhileInputWasNotUpdated)
{
    CInputRig rig;
    rig.frame();
    rig.key(KEY_RETURN, true); // closes a native dialog; the input is not updated meanwhile
    rig.key(KEY_RETURN, false);
    // resetAll runs between the two raw events and the next update, so that press and release
    // never turn into a decision.
    rig.input.resetAll();
    rig.frame();
    EXPECT_FALSE(rig.input.isDecided(KEY_RETURN));
}

TEST(KeyState, OverrideWordsReplaceTheQueriesForOneFrame)
{
    CInputRig rig;
    rig.frame();
    // An override word answers the queries directly, without an update; the word built for the
    // pressed state reads as pressed, pushed and decided but not released.
    rig.input.setOverride(KEY_A, CVelnoraInput::overrideForState(CInputBase::STATE_PRESSED));
    EXPECT_TRUE(rig.input.isPressed(KEY_A));
    EXPECT_TRUE(rig.input.isPushed(KEY_A));
    EXPECT_TRUE(rig.input.isDecided(KEY_A));
    EXPECT_FALSE(rig.input.isReleased(KEY_A));
    // a set word hides a real press
    rig.key(KEY_SPACE, true);
    rig.frame();
    rig.input.setOverride(KEY_SPACE, CVelnoraInput::OVERRIDE_SET);
    EXPECT_FALSE(rig.input.isDown(KEY_SPACE));
    // an overridden wheel is not consumed
    rig.input.setWheel(true);
    // While the wheel key is overridden, isDecided reads the override and leaves the pending wheel
    // step in place; clearing the word to 0 exposes it and consumes it.
    rig.input.setOverride(KEY_WHEEL_UP, CVelnoraInput::OVERRIDE_SET);
    EXPECT_FALSE(rig.input.isDecided(KEY_WHEEL_UP));
    rig.input.setOverride(KEY_WHEEL_UP, 0);
    EXPECT_TRUE(rig.input.isDecided(KEY_WHEEL_UP));
    rig.frame();
    EXPECT_FALSE(rig.input.isPressed(KEY_A));
    EXPECT_TRUE(rig.input.isDown(KEY_SPACE));
}

TEST(KeyState, MousePositionFollowsScaleAndOffset)
{
    CInputRig rig;
    rig.source.apply(host::CHostEvent::mouseMove(110, 60));
    rig.frame();
    EXPECT_EQ(rig.input.getMousePos(), (CInputBase::TMousePoint<float> { 110.0f, 60.0f }));
    rig.input.setMouseScale(0.5f); // a new display fit within the frame
    rig.input.setMouseOffset(10.0f, 20.0f);
    // The logical position is (window - offset) * scale: (110 - 10) * 0.5 = 50 and (60 - 20) * 0.5
    // = 20, while the window position stays as it was.
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 110, 60 }));
    EXPECT_EQ(rig.input.getMousePos(), (CInputBase::TMousePoint<float> { 50.0f, 20.0f }));
    EXPECT_TRUE(rig.input.isMouseIn(50, 20, 50, 20)); // edges inclusive
    EXPECT_FALSE(rig.input.isMouseIn(51, 0, 100, 100));
    // setWindowMousePos takes logical coordinates and applies the inverse, 101 / 0.5 + 10 = 212
    // and 41 / 0.5 + 20 = 102, then moves the source cursor there.
    rig.input.setWindowMousePos(101.0f, 41.0f);
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 212, 102 }));
    EXPECT_EQ(rig.source.cursor().x, 212);
    EXPECT_EQ(rig.source.cursor().y, 102);
}

TEST(KeyState, EitherSideMakesTheModifierDown)
{
    CInputRig rig;
    // Each side-specific key also drives its combined modifier: a right shift presses KEY_SHIFT
    // and a left menu key holds KEY_MENU down.
    rig.key(KEY_RSHIFT, true);
    rig.key(KEY_LMENU, true);
    rig.frame();
    EXPECT_TRUE(rig.input.isPressed(KEY_SHIFT));
    EXPECT_TRUE(rig.input.isDown(KEY_MENU));
    EXPECT_FALSE(rig.input.isDown(KEY_CONTROL));
    rig.key(KEY_RSHIFT, false);
    rig.frame();
    EXPECT_TRUE(rig.input.isReleased(KEY_SHIFT));
}

TEST(KeyState, RoutedEventsReachTheWheelAndTheTouch)
{
    CInputRig rig;
    CMultiTouch touch;
    // routeInputEvent returns true for the wheel and touch events it passes on to input and touch,
    // and false for a key event.
    EXPECT_TRUE(routeInputEvent(host::CHostEvent::wheel(-1), rig.input, touch, rig.now));
    EXPECT_TRUE(routeInputEvent(host::CHostEvent::touch(host::EVENT::TOUCH_DOWN, 7, 1, 2), rig.input, touch, rig.now));
    EXPECT_FALSE(routeInputEvent(host::CHostEvent::key(true, KEY_A), rig.input, touch, rig.now));
    EXPECT_TRUE(rig.input.isDecided(KEY_WHEEL_DOWN));
    EXPECT_TRUE(touch.isTouching());
}

TEST(KeyState, SwappedButtonsExchangeLeftAndRight)
{
    // The source reports swapped mouse buttons, so a right-button press inside the 100 by 100
    // client area reads as the left button while the right stays up.
    struct CSwapped : host::CHostInputState {
        bool areMouseButtonsSwapped() const override { return true; }
    } source;
    source.setClientSize(100, 100);
    source.apply(host::CHostEvent::mouseButton(true, KEY_RBUTTON, 5, 5));
    CInput input(source);
    input.update(1000);
    EXPECT_TRUE(input.isPressed(KEY_LBUTTON));
    EXPECT_FALSE(input.isDown(KEY_RBUTTON));
}

} // namespace
} // namespace velnora
