#pragma once
// The engine's key codes, shared by every platform and by the input state.
// 0-255 follow the virtual-key numbering game scripts were written against;
// 256-319 are the game controller.
#include <cstdint>

namespace velnora {

enum KEY : int32_t {
    KEY_LBUTTON = 1,
    KEY_RBUTTON = 2,
    KEY_CANCEL = 3,
    KEY_MBUTTON = 4,
    KEY_XBUTTON1 = 5,
    KEY_XBUTTON2 = 6,
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_MENU = 18, // Alt
    KEY_PAUSE = 19,
    KEY_CAPITAL = 20,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PRIOR = 33,
    KEY_NEXT = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48, // '0'-'9' are 48-57
    KEY_A = 65, // 'A'-'Z' are 65-90
    KEY_NUMPAD0 = 96, // numeric pad 0-9 are 96-105
    KEY_F1 = 112, // F1-F24 are 112-135
    KEY_F5 = 116,
    KEY_F10 = 121,
    KEY_WHEEL_UP = 136, // set by the wheel, consumed when read
    KEY_WHEEL_DOWN = 137,
    KEY_TOUCH_TWO = 139, // two-finger touch
    KEY_TOUCH_THREE = 140,
    KEY_TOUCH_HOLD = 143,
    KEY_NUMLOCK = 144,
    KEY_SCROLL = 145,
    KEY_FLICK_UP = 151,
    KEY_FLICK_RIGHT = 152,
    KEY_FLICK_DOWN = 153,
    KEY_FLICK_LEFT = 154,
    KEY_LSHIFT = 160,
    KEY_RSHIFT = 161,
    KEY_LCONTROL = 162,
    KEY_RCONTROL = 163,
    KEY_LMENU = 164,
    KEY_RMENU = 165,
    KEY_OEM_1 = 186, // ;:
    KEY_OEM_PLUS = 187,
    KEY_OEM_COMMA = 188,
    KEY_OEM_MINUS = 189,
    KEY_OEM_PERIOD = 190,
    KEY_OEM_2 = 191, // /?
    KEY_OEM_3 = 192, // `~
    KEY_OEM_4 = 219, // [{
    KEY_OEM_5 = 220, // backslash |
    KEY_OEM_6 = 221, // ]}
    KEY_OEM_7 = 222, // '"

    KEY_PAD_BUTTON_FIRST = 256, // controller buttons 0-31 are 256-287
    KEY_PAD_BUTTON_LAST = 287,
    KEY_PAD_AXIS_FIRST = 288, // axis directions, see CONTROLLER_AXIS_CODES
    KEY_PAD_AXIS_LAST = 303,
    KEY_PAD_HAT_FIRST = 304, // four hats, each left, up, right, down
    KEY_PAD_HAT_LAST = 319,

    KEY_CODE_COUNT = 320,
    KEY_KEYBOARD_COUNT = 256, // codes read from the keyboard and mouse
};

inline bool isKeyCode(int32_t key)
{
    return key >= 0 && key < KEY_CODE_COUNT;
}
inline bool isControllerCode(int32_t key)
{
    return key >= KEY_PAD_BUTTON_FIRST && key <= KEY_PAD_HAT_LAST;
}

} // namespace velnora
