/*
 * Attaches a CVelnoraTouch to the rig's input and feeds it raw touch events to check how fingers
 * become key states. One finger acts as the left button and moves the pointer, while two or three
 * fingers press their own keys. A still finger held long enough, or a fast swipe, clicks a hold or
 * flick key instead of the left button.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/velnora_touch.h"
#include "input_rig.h"

namespace velnora {
namespace {

using test::CInputRig;
using P = CMultiTouchBase::CTouchPoint;

struct CTouchRig : CInputRig {
    CVelnoraTouch touch { input };
    CTouchRig() { input.attachTouch(&touch); }
    void down(int64_t id, int32_t x, int32_t y)
    {
        touch.handleEvent(host::CHostEvent::touch(host::EVENT::TOUCH_DOWN, id, x, y), now);
    }
    void move(int64_t id, int32_t x, int32_t y)
    {
        touch.handleEvent(host::CHostEvent::touch(host::EVENT::TOUCH_MOVE, id, x, y), now);
    }
    void up(int64_t id, int32_t x, int32_t y)
    {
        touch.handleEvent(host::CHostEvent::touch(host::EVENT::TOUCH_UP, id, x, y), now);
    }
    // step advances the clock by 16 ms unless told otherwise and updates touch before input, so
    // each state read afterwards reflects both.
    void step(uint32_t elapsed = 16)
    {
        now += elapsed;
        touch.update(now);
        input.update(now);
    }
    // The states of `key` over the next frames.
    std::vector<int32_t> states(int32_t key, int frames)
    {
        std::vector<int32_t> result;
        for (int i = 0; i < frames; ++i) {
            step();
            result.push_back(input.getState(key));
        }
        return result;
    }
};

TEST(Touch, TapIsALeftClickThatDecidesOnRelease)
{
    CTouchRig rig;
    rig.down(1, 200, 100);
    rig.step();
    EXPECT_TRUE(rig.input.isPressed(KEY_LBUTTON));
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 200, 100 }));
    rig.step();
    rig.move(1, 210, 100);
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 210, 100 }));
    // 600 ms between touching down and lifting is outside the flick window, so the lift is an
    // ordinary click that decides on release.
    rig.step(600); // too slow for a flick
    rig.up(1, 210, 100);
    rig.step();
    EXPECT_TRUE(rig.input.isReleased(KEY_LBUTTON));
    EXPECT_TRUE(rig.input.isDecided(KEY_LBUTTON));
    EXPECT_EQ(rig.states(KEY_LBUTTON, 2), (std::vector<int32_t> { 0, 0 }));
}

TEST(Touch, PointerStaysWhereTheFingerLeftItUntilTheMouseMoves)
{
    CTouchRig rig;
    rig.down(1, 300, 200);
    rig.step();
    rig.step();
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 300, 200 }));
    rig.source.apply(host::CHostEvent::mouseMove(5, 6));
    rig.step();
    EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { 5, 6 }));
}

TEST(Touch, TwoAndThreeFingerTaps)
{
    for (int32_t fingers : { 2, 3 }) {
        CTouchRig rig;
        for (int32_t id = 0; id < fingers; ++id)
            rig.down(id, 100 + id * 50, 100);
        const int32_t key = fingers == 2 ? KEY_TOUCH_TWO : KEY_TOUCH_THREE;
        rig.step();
        EXPECT_TRUE(rig.input.isPressed(key));
        // With several fingers, the provisional left-button press from the first finger is dropped
        // without a release, and the pointer is hidden at -1, -1.
        EXPECT_EQ(rig.input.getState(KEY_LBUTTON), CInputBase::STATE_UP); // dropped without an edge
        EXPECT_EQ(rig.input.getWindowMousePos(), (CInputBase::TMousePoint<int32_t> { -1, -1 }));
        for (int32_t id = 0; id < fingers; ++id)
            rig.up(id, 100 + id * 50, 100);
        // the queued "held" is dropped when the release is queued
        EXPECT_EQ(rig.states(key, 3), (std::vector<int32_t> { 4, 0, 0 }));
    }
}

TEST(Touch, LateSecondFingerDoesNotChangeTheGesture)
{
    CTouchRig rig;
    rig.down(1, 100, 100);
    // Arriving 501 ms after the first finger, the second one is not counted, so the gesture stays
    // single-finger.
    rig.step(501);
    rig.down(2, 300, 300);
    EXPECT_EQ(rig.touch.fingers(), 1);
    rig.step();
    EXPECT_EQ(rig.input.getState(KEY_TOUCH_TWO), CInputBase::STATE_UP);
}

TEST(Touch, HoldClicksTheHoldKeyOnce)
{
    CTouchRig rig;
    rig.touch.setHoldEnabled(true);
    rig.down(1, 100, 100);
    // Moving 10 pixels on each axis still counts as still; the hold key is queued by the 1000 ms
    // update and clicks over the following steps, and the later lift makes no left click.
    rig.move(1, 110, 90); // within 10 pixels
    rig.step(1000);
    EXPECT_EQ(rig.input.getState(KEY_TOUCH_HOLD), CInputBase::STATE_UP);
    EXPECT_EQ(rig.states(KEY_TOUCH_HOLD, 4), (std::vector<int32_t> { 1, 4, 0, 0 }));
    rig.up(1, 110, 90);
    EXPECT_EQ(rig.states(KEY_LBUTTON, 2), (std::vector<int32_t> { 0, 0 })); // consumed: no click
}

TEST(Touch, HoldNeedsAStillFingerAndTheSetting)
{
    for (bool enabled : { false, true }) {
        CTouchRig rig;
        rig.touch.setHoldEnabled(enabled);
        rig.down(1, 100, 100);
        // Straying 11 pixels once cancels the hold even though the finger comes back, and with the
        // setting off no hold is made either.
        rig.move(1, 111, 100);
        rig.move(1, 100, 100); // strayed once: no hold
        rig.step(1200);
        EXPECT_EQ(rig.states(KEY_TOUCH_HOLD, 3), (std::vector<int32_t> { 0, 0, 0 }));
    }
}

// One flick scenario: time from touch down to up, the finger's travel, the sensitivity threshold
// and the key expected.
struct CFlickCase {
    uint32_t duration;
    int32_t dx;
    int32_t dy;
    int32_t sensitivity;
    int32_t key; // 0: no flick
};

TEST(Touch, Flicks)
{
    // A flick needs travel beyond the sensitivity (41 against 40, not 40) within 500 ms; it is
    // vertical unless |dy| is below |dx|, and a negative sensitivity disables flicks.
    const std::vector<CFlickCase> cases {
        { 600, 200, 0, 40, 0 }, { 300, 41, 0, 40, KEY_FLICK_RIGHT }, { 300, 40, 0, 40, 0 },
        { 500, -41, 10, 40, KEY_FLICK_LEFT }, { 501, -41, 10, 40, 0 }, { 100, 0, 41, 40, KEY_FLICK_DOWN },
        { 100, 30, -50, 40, KEY_FLICK_UP }, { 100, 50, 50, 40, KEY_FLICK_DOWN }, // |dy| not below |dx|: vertical
        { 100, 100, 0, -1, 0 }, // flicks off
    };
    for (const CFlickCase& c : cases) {
        CTouchRig rig;
        rig.touch.setFlickSensitivity(c.sensitivity);
        rig.down(1, 300, 300);
        // The clock moves without an update, and the flick key must already be queued when the
        // finger lifts, before any step.
        rig.now += c.duration;
        rig.up(1, 300 + c.dx, 300 + c.dy);
        for (int32_t key : { KEY_FLICK_UP, KEY_FLICK_RIGHT, KEY_FLICK_DOWN, KEY_FLICK_LEFT })
            EXPECT_EQ(rig.input.hasQueuedStates(key), key == c.key) << c.duration << " " << c.dx << " " << c.dy;
        std::vector<int32_t> flick, left;
        for (int i = 0; i < 3; ++i) {
            rig.step();
            flick.push_back(c.key ? rig.input.getState(c.key) : 0);
            left.push_back(rig.input.getState(KEY_LBUTTON));
        }
        const std::vector<int32_t> click { 1, 4, 0 };
        const std::vector<int32_t> none { 0, 0, 0 };
        EXPECT_EQ(flick, c.key ? click : none);
        EXPECT_EQ(left, c.key ? none : click); // a flick is no click
    }
}

TEST(Touch, MaximumTouchesAndDisabledState)
{
    CTouchRig rig;
    rig.touch.setMaxTouches(1);
    rig.down(1, 10, 10);
    // With a maximum of one touch the second finger is not tracked; the first still clicks
    // although it lifts before any update.
    rig.down(2, 20, 20); // beyond the maximum
    EXPECT_EQ(rig.touch.touches().size(), 1u);
    rig.up(1, 10, 10);
    EXPECT_EQ(rig.states(KEY_LBUTTON, 3), (std::vector<int32_t> { 1, 4, 0 }));

    // Once disabled, touches are still tracked but no longer press the left button.
    rig.touch.setDisabled(true);
    rig.down(3, 10, 10);
    rig.step();
    EXPECT_EQ(rig.input.getState(KEY_LBUTTON), CInputBase::STATE_UP);
    EXPECT_TRUE(rig.touch.isTouching());
}

TEST(Touch, ATouchKeepsTheMouseFromTheLeftButton)
{
    CTouchRig rig;
    rig.down(1, 10, 10);
    rig.down(2, 20, 20); // two fingers: key 1 dropped
    // While fingers are down, a left-button press from the source is ignored, and the button stays
    // up.
    rig.button(KEY_LBUTTON, true); // a synthesised mouse press must not count
    rig.step();
    rig.step();
    EXPECT_EQ(rig.input.getState(KEY_LBUTTON), CInputBase::STATE_UP);
}

} // namespace
} // namespace velnora
