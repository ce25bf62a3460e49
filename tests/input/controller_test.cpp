/*
 * Checks how controller state maps onto input codes 256–319, and that those codes go through the
 * engine input's press, down and release states like keys. The first test feeds a CControllerState
 * directly to isControllerCodeDown. The second sends host events through CInputRig and steps
 * frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/controller_map.h"
#include "input_rig.h"

namespace velnora {
namespace {

using host::CControllerState;

// prepare edits a default state, and down lists exactly the codes expected to be down afterwards.
struct CPadCase {
    const char* name;
    void (*prepare)(CControllerState&);
    std::vector<int32_t> down; // every other code 256-319 is up
};

std::vector<int32_t> downCodes(const CControllerState& state)
{
    std::vector<int32_t> codes;
    // Scanning 250–329 runs past both ends of 256–319, so a code outside that range would also be
    // caught.
    for (int32_t code = 250; code < 330; ++code) {
        if (isControllerCodeDown(state, code))
            codes.push_back(code);
    }
    return codes;
}

TEST(Controller, CodeMapping)
{
    // Buttons 0–31 are codes 256–287. X and Y share 288–291 in the order X-, Y-, X+, Y+. An axis
    // counts only at 500 or more in either direction, which is why -499 gives nothing. Z, RX, RY
    // and RZ take a pair each, negative first, starting at 292, 294, 296 and 298.
    const std::vector<CPadCase> cases {
        { "rest", [](CControllerState&) {}, {} },
        { "button 0", [](CControllerState& s) { s.buttons[0] = true; }, { 256 } },
        { "button 31", [](CControllerState& s) { s.buttons[31] = true; }, { 287 } },
        { "x -500", [](CControllerState& s) { s.axes[host::AXIS_X] = -500; }, { 288 } },
        { "x -499", [](CControllerState& s) { s.axes[host::AXIS_X] = -499; }, {} },
        { "y +500", [](CControllerState& s) { s.axes[host::AXIS_Y] = 500; }, { 291 } },
        { "x +1000", [](CControllerState& s) { s.axes[host::AXIS_X] = 1000; }, { 290 } },
        { "y -1000", [](CControllerState& s) { s.axes[host::AXIS_Y] = -1000; }, { 289 } },
        { "z both", [](CControllerState& s) { s.axes[host::AXIS_Z] = -700; }, { 292 } },
        { "rx ry rz",
            [](CControllerState& s) {
                s.axes[host::AXIS_RX] = -600;
                s.axes[host::AXIS_RY] = 600;
                s.axes[host::AXIS_RZ] = 600;
            },
            { 294, 297, 299 } },
        { "sliders",
            [](CControllerState& s) {
                // Sliders take 300–303 the same way. That leaves 304–319 for four hats of four
                // codes each, in the order left, up, right, down: hat 3 left is 304 + 3*4 = 316.
                s.axes[host::AXIS_SLIDER0] = 900;
                s.axes[host::AXIS_SLIDER1] = -900;
            },
            { 301, 302 } },
        { "hat 0 up", [](CControllerState& s) { s.hats[0] = 0; }, { 305 } },
        { "hat 0 4499", [](CControllerState& s) { s.hats[0] = 4499; }, { 305 } },
        { "hat 0 4500", [](CControllerState& s) { s.hats[0] = 4500; }, { 306 } },
        { "hat 0 down", [](CControllerState& s) { s.hats[0] = 18000; }, { 307 } },
        { "hat 0 22500", [](CControllerState& s) { s.hats[0] = 22500; }, { 304 } },
        { "hat 0 31500", [](CControllerState& s) { s.hats[0] = 31500; }, { 305 } },
        { "hat 3 left", [](CControllerState& s) { s.hats[3] = 27000; }, { 316 } },
        { "hat centred", [](CControllerState& s) { s.hats[1] = host::HAT_CENTRED; }, {} },
    };
    // Hat angles on a boundary go to the next direction clockwise. 4500 is right and 22500 is
    // left, and 31500 wraps to up, so up runs from 31500 through 4499.
    for (const CPadCase& c : cases) {
        CControllerState state;
        c.prepare(state);
        EXPECT_EQ(downCodes(state), c.down) << c.name;
    }
}

TEST(Controller, ButtonsGoThroughTheStateMachine)
{
    test::CInputRig rig;
    rig.frame();
    // Before CONTROLLER_ADDED, controller codes stay up.
    EXPECT_FALSE(rig.input.isDown(256)); // no controller: codes stay up
    rig.source.apply(host::CHostEvent::simple(host::EVENT::CONTROLLER_ADDED));
    // Button 2 is code 258. A press and release within one frame still shows as a press on the
    // next frame and a release on the frame after, so a short tap is not lost.
    rig.source.apply(host::CHostEvent::controllerButton(true, 2));
    rig.source.apply(host::CHostEvent::controllerButton(false, 2)); // within one frame
    // 5000 is clamped and still counts as X+, code 290.
    rig.source.apply(host::CHostEvent::controllerAxis(host::AXIS_X, 5000)); // clamped
    rig.frame();
    EXPECT_TRUE(rig.input.isPressed(258));
    // A code is decided on the frame it first goes down.
    EXPECT_TRUE(rig.input.isDecided(290));
    rig.frame();
    EXPECT_TRUE(rig.input.isReleased(258));
    EXPECT_TRUE(rig.input.isDown(290));
    rig.source.apply(host::CHostEvent::simple(host::EVENT::CONTROLLER_REMOVED));
    rig.frame();
    // Removing the controller releases codes that were held, so 290 reports a release on the next
    // frame.
    EXPECT_TRUE(rig.input.isReleased(290));
}

} // namespace
} // namespace velnora
