/*
 * Turns SDL keyboard and mouse button codes into the host's key codes. keyCodeFromSdl tries the
 * layout's own keycode for letters and digits first, then the physical key position for letters,
 * digits, function and keypad keys in SDL's contiguous scancode runs, and last the POSITIONS
 * table; mouseButtonFromSdl maps five buttons. Both return 0 when there is no code, and translate
 * then posts nothing.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>
#include <utility>

#include "host/key_codes.h"

namespace velnora::sdl {

namespace {

// Scancodes matched by position and searched in order; each scancode appears once, while some
// codes serve two keys, such as both Enter keys giving KEY_RETURN.
constexpr std::pair<SDL_Scancode, int32_t> POSITIONS[] = {
    { SDL_SCANCODE_RETURN, KEY_RETURN },
    { SDL_SCANCODE_ESCAPE, KEY_ESCAPE },
    { SDL_SCANCODE_BACKSPACE, KEY_BACK },
    { SDL_SCANCODE_TAB, KEY_TAB },
    { SDL_SCANCODE_SPACE, KEY_SPACE },
    { SDL_SCANCODE_MINUS, KEY_OEM_MINUS },
    { SDL_SCANCODE_EQUALS, KEY_OEM_PLUS },
    { SDL_SCANCODE_LEFTBRACKET, KEY_OEM_4 },
    { SDL_SCANCODE_RIGHTBRACKET, KEY_OEM_6 },
    { SDL_SCANCODE_BACKSLASH, KEY_OEM_5 },
    { SDL_SCANCODE_NONUSHASH, KEY_OEM_5 },
    { SDL_SCANCODE_SEMICOLON, KEY_OEM_1 },
    { SDL_SCANCODE_APOSTROPHE, KEY_OEM_7 },
    { SDL_SCANCODE_GRAVE, KEY_OEM_3 },
    { SDL_SCANCODE_COMMA, KEY_OEM_COMMA },
    { SDL_SCANCODE_PERIOD, KEY_OEM_PERIOD },
    { SDL_SCANCODE_SLASH, KEY_OEM_2 },
    { SDL_SCANCODE_CAPSLOCK, KEY_CAPITAL },
    { SDL_SCANCODE_PRINTSCREEN, 44 },
    { SDL_SCANCODE_SCROLLLOCK, KEY_SCROLL },
    { SDL_SCANCODE_PAUSE, KEY_PAUSE },
    { SDL_SCANCODE_INSERT, KEY_INSERT },
    { SDL_SCANCODE_HOME, KEY_HOME },
    { SDL_SCANCODE_PAGEUP, KEY_PRIOR },
    { SDL_SCANCODE_DELETE, KEY_DELETE },
    { SDL_SCANCODE_END, KEY_END },
    { SDL_SCANCODE_PAGEDOWN, KEY_NEXT },
    { SDL_SCANCODE_RIGHT, KEY_RIGHT },
    { SDL_SCANCODE_LEFT, KEY_LEFT },
    { SDL_SCANCODE_DOWN, KEY_DOWN },
    { SDL_SCANCODE_UP, KEY_UP },
    { SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK },
    { SDL_SCANCODE_KP_DIVIDE, 111 },
    { SDL_SCANCODE_KP_MULTIPLY, 106 },
    { SDL_SCANCODE_KP_MINUS, 109 },
    { SDL_SCANCODE_KP_PLUS, 107 },
    { SDL_SCANCODE_KP_ENTER, KEY_RETURN },
    { SDL_SCANCODE_KP_0, KEY_NUMPAD0 },
    { SDL_SCANCODE_KP_PERIOD, 110 },
    { SDL_SCANCODE_NONUSBACKSLASH, 226 },
    { SDL_SCANCODE_APPLICATION, 93 },
    { SDL_SCANCODE_LCTRL, KEY_LCONTROL },
    { SDL_SCANCODE_LSHIFT, KEY_LSHIFT },
    { SDL_SCANCODE_LALT, KEY_LMENU },
    { SDL_SCANCODE_LGUI, 91 },
    { SDL_SCANCODE_RCTRL, KEY_RCONTROL },
    { SDL_SCANCODE_RSHIFT, KEY_RSHIFT },
    { SDL_SCANCODE_RALT, KEY_RMENU },
    { SDL_SCANCODE_RGUI, 92 },
    // Japanese keyboards: ro, kana, yen, henkan, muhenkan
    { SDL_SCANCODE_INTERNATIONAL1, 226 },
    { SDL_SCANCODE_INTERNATIONAL2, 21 },
    { SDL_SCANCODE_INTERNATIONAL3, KEY_OEM_5 },
    { SDL_SCANCODE_INTERNATIONAL4, 28 },
    { SDL_SCANCODE_INTERNATIONAL5, 29 },
};

} // namespace

int32_t keyCodeFromSdl(int32_t scancode, int32_t keycode)
{
    // Letters follow the layout: on AZERTY the key in Q's position types a and so gives KEY_A.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return KEY_A + (keycode - SDLK_a);
    // Digit keycodes from keypad keys are left to the keypad branch below; SDL lists KP_1 to KP_9
    // and then KP_0, so this range covers all ten.
    if (keycode >= SDLK_0 && keycode <= SDLK_9 && !(scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0))
        return KEY_0 + (keycode - SDLK_0);
    // layouts whose letter keys type something else keep the position's letter
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return KEY_A + (scancode - SDL_SCANCODE_A);
    // SDL's number row likewise runs 1 to 9 and then 0, hence the separate test for 0:
    // SDL_SCANCODE_3 gives KEY_0 + 3.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return KEY_0 + 1 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return KEY_0;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return KEY_F1 + (scancode - SDL_SCANCODE_F1);
    // F13 to F24 are a separate run in SDL, numbered on after F12: F15 gives KEY_F1 + 14.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return KEY_F1 + 12 + (scancode - SDL_SCANCODE_F13);
    // KP_0 lies outside this run and comes from POSITIONS.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return KEY_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
    for (const auto& [position, code] : POSITIONS) {
        if (position == scancode)
            return code;
    }
    return 0;
}

int32_t mouseButtonFromSdl(int32_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return KEY_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return KEY_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return KEY_MBUTTON;
    case SDL_BUTTON_X1:
        return KEY_XBUTTON1;
    case SDL_BUTTON_X2:
        return KEY_XBUTTON2;
    default:
        return 0;
    }
}

} // namespace velnora::sdl
