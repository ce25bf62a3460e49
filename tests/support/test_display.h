#pragma once
// A display for SDL tests: the one in DISPLAY when set, else an Xvfb server
// started for this test program (stopped at exit), else SDL's offscreen video
// driver. Tests skip, with the reason, only when SDL finds no video at all.
#include <string>

namespace velnora::test {

struct CTestDisplay {
    bool available = false;
    std::string description; // what is used, or why nothing is
};

// Prepares the display once per process; call before SDL_Init.
const CTestDisplay& testDisplay();

} // namespace velnora::test
