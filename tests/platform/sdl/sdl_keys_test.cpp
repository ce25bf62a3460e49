// SDL keys and buttons in the engine's key codes.
#include <gtest/gtest.h>

#include <SDL.h>

#include "host/key_codes.h"
#include "platform/sdl/sdl_keys.h"

namespace velnora::test {
namespace {

// One case: SDL's scancode and keycode go in, and the engine code comes out, with 0 meaning no
// engine key.
struct CKeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    int32_t expected;
};

TEST(SdlKeys, MapToTheEngineCodes)
{
    // The layout cases show that a Latin keycode decides the letter (Q with keycode a gives
    // KEY_A), while a non-Latin keycode falls back to the key's position (Z gives KEY_A + 25).
    // Keypad Enter folds into KEY_RETURN, keypad digits stay apart from row digits, and the yen
    // key maps from its scancode with keycode 0.
    const CKeyCase cases[] = {
        { "letter", SDL_SCANCODE_A, SDLK_a, KEY_A },
        { "letter of the layout (AZERTY A on the Q key)", SDL_SCANCODE_Q, SDLK_a, KEY_A },
        { "non-Latin layout keeps the position's letter", SDL_SCANCODE_Z, 0x44F, KEY_A + 25 },
        { "digit", SDL_SCANCODE_1, SDLK_1, KEY_0 + 1 },
        { "zero", SDL_SCANCODE_0, SDLK_0, KEY_0 },
        { "keypad digit is not the row digit", SDL_SCANCODE_KP_1, SDLK_KP_1, KEY_NUMPAD0 + 1 },
        { "keypad zero", SDL_SCANCODE_KP_0, SDLK_KP_0, KEY_NUMPAD0 },
        { "enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KEY_RETURN },
        { "keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KEY_RETURN },
        { "escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KEY_ESCAPE },
        { "space", SDL_SCANCODE_SPACE, SDLK_SPACE, KEY_SPACE },
        { "arrows", SDL_SCANCODE_UP, SDLK_UP, KEY_UP },
        { "left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KEY_LSHIFT },
        { "right control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KEY_RCONTROL },
        { "left alt", SDL_SCANCODE_LALT, SDLK_LALT, KEY_LMENU },
        { "F1", SDL_SCANCODE_F1, SDLK_F1, KEY_F1 },
        { "F12", SDL_SCANCODE_F12, SDLK_F12, KEY_F1 + 11 },
        { "F13", SDL_SCANCODE_F13, SDLK_F13, KEY_F1 + 12 },
        { "minus", SDL_SCANCODE_MINUS, SDLK_MINUS, KEY_OEM_MINUS },
        { "yen on a Japanese keyboard", SDL_SCANCODE_INTERNATIONAL3, 0, KEY_OEM_5 },
        { "no code", SDL_SCANCODE_MUTE, SDLK_MUTE, 0 },
    };
    // The case name is printed with each failure to tell the cases apart.
    for (const CKeyCase& c : cases)
        EXPECT_EQ(sdl::keyCodeFromSdl(c.scancode, c.keycode), c.expected) << c.name;
}

TEST(SdlKeys, MouseButtons)
{
    EXPECT_EQ(sdl::mouseButtonFromSdl(SDL_BUTTON_LEFT), KEY_LBUTTON);
    EXPECT_EQ(sdl::mouseButtonFromSdl(SDL_BUTTON_RIGHT), KEY_RBUTTON);
    EXPECT_EQ(sdl::mouseButtonFromSdl(SDL_BUTTON_MIDDLE), KEY_MBUTTON);
    EXPECT_EQ(sdl::mouseButtonFromSdl(SDL_BUTTON_X2), KEY_XBUTTON2);
    // A button past X2 has no engine code and gives 0.
    EXPECT_EQ(sdl::mouseButtonFromSdl(9), 0);
}

} // namespace
} // namespace velnora::test
