#pragma once
// What a host platform tells the engine, one event at a time. The SDL and the
// headless platform produce the same events; the engine never sees anything
// platform-specific.
//
// Key, button, cursor and controller events also update the window's input
// source, which the input state polls once a frame; the wheel and touch
// points reach the input state as events; the rest is the window's business.
// Positions are client-area pixels: the input state maps them to the game
// picture with the display fit's mouse scale and offset (in a headless window
// the client area is the game picture, so they are game pixels).
#include <cstdint>
#include <string>
#include <utility>

namespace velnora::host {

enum class EVENT : uint8_t {
    KEY_DOWN, // code: key code 0-255 (keyboard; mouse buttons use MOUSE_BUTTON_*); value: 1 when held down
              // and repeating
    KEY_UP,
    MOUSE_MOVE, // x, y: cursor in client pixels
    MOUSE_BUTTON_DOWN, // code: 1 left, 2 right, 4 middle, 5 and 6 the extra buttons; x, y
    MOUSE_BUTTON_UP,
    MOUSE_LEAVE, // the cursor left the client area
    WHEEL, // value: notches, positive away from the user (up)
    CONTROLLER_ADDED,
    CONTROLLER_REMOVED,
    CONTROLLER_BUTTON_DOWN, // code: button 0-31
    CONTROLLER_BUTTON_UP,
    CONTROLLER_AXIS, // code: CONTROLLER_AXIS; value: -1000..1000
    CONTROLLER_HAT, // code: hat 0-3; value: hundredths of a degree or HAT_CENTRED
    TOUCH_DOWN, // touchId; x, y: client pixels
    TOUCH_MOVE,
    TOUCH_UP,
    TEXT_INPUT, // text: UTF-8 committed by the keyboard or input method
    TEXT_EDITING, // text: UTF-8 composition of the input method ("" when it ends); code: cursor in
                  // characters; value: selection length in characters
    WINDOW_CLOSE, // the close button, Alt+F4 or the window manager
    WINDOW_MINIMISE, // requests; the engine decides whether they happen
    WINDOW_MAXIMISE,
    WINDOW_RESTORED,
    WINDOW_RESIZED, // x, y: the new client size
    FOCUS_GAINED,
    FOCUS_LOST,
    WINDOW_EXPOSED, // the window's picture was lost and must be shown again
};

struct CHostEvent {
    EVENT type = EVENT::KEY_DOWN;
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0;
    int64_t touchId = 0;
    std::string text;

    static CHostEvent key(bool down, int32_t key) { return { down ? EVENT::KEY_DOWN : EVENT::KEY_UP, key }; }
    static CHostEvent mouseMove(int32_t x, int32_t y) { return { EVENT::MOUSE_MOVE, 0, x, y }; }
    static CHostEvent mouseButton(bool down, int32_t button, int32_t x, int32_t y)
    {
        return { down ? EVENT::MOUSE_BUTTON_DOWN : EVENT::MOUSE_BUTTON_UP, button, x, y };
    }
    static CHostEvent wheel(int32_t notches) { return { EVENT::WHEEL, 0, 0, 0, notches }; }
    static CHostEvent controllerButton(bool down, int32_t button)
    {
        return { down ? EVENT::CONTROLLER_BUTTON_DOWN : EVENT::CONTROLLER_BUTTON_UP, button };
    }
    static CHostEvent controllerAxis(int32_t axis, int32_t value)
    {
        return { EVENT::CONTROLLER_AXIS, axis, 0, 0, value };
    }
    static CHostEvent controllerHat(int32_t hat, int32_t angle) { return { EVENT::CONTROLLER_HAT, hat, 0, 0, angle }; }
    static CHostEvent touch(EVENT type, int64_t id, int32_t x, int32_t y) { return { type, 0, x, y, 0, id }; }
    static CHostEvent textInput(std::string utf8) { return { EVENT::TEXT_INPUT, 0, 0, 0, 0, 0, std::move(utf8) }; }
    static CHostEvent textEditing(std::string utf8, int32_t cursor, int32_t selection = 0)
    {
        return { EVENT::TEXT_EDITING, cursor, 0, 0, selection, 0, std::move(utf8) };
    }
    static CHostEvent simple(EVENT type) { return { type }; }
};

} // namespace velnora::host
