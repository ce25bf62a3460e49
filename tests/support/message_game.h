#pragma once
// A game folder for message tests: the shipped test font as "misaki.ttf", a
// 640 x 480 UTF-8 system.ini that traces, and a main.iet that starts with the
// test font in a text box of whole full-width columns and rows.
#include "game_run.h"

#include <string>

namespace velnora::test {

struct CMessageBox {
    int columns = 20;
    int rows = 10;
    int size = 16;     // full-width characters are `size` wide on the test face
    int rubySize = 8;  // a line is size + rubySize high
};

// `script` follows the font set-up; its page record starts empty.
CGameSetup messageGame(const std::string& script, const CMessageBox& box = {});

} // namespace velnora::test
