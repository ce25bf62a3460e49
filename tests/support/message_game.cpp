/*
 * Builds an in-memory game folder for message tests. It holds the test font's bytes, a fixed
 * system.ini, and a main.iet whose font set-up sizes the text box from CMessageBox before the
 * test's script.
 */
#include "message_game.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velnora::test {

namespace {

std::string testFont()
{
    const std::filesystem::path path
        = std::filesystem::path(VELNORA_SOURCE_ROOT) / "tests" / "text" / "fonts" / "misaki_gothic_subset.ttf";
    // A font file that can't be opened yields an empty misaki.ttf rather than an error here.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

CGameSetup messageGame(const std::string& script, const CMessageBox& box)
{
    CGameSetup setup;
    setup.files["misaki.ttf"] = testFont();
    setup.files["system.ini"] = "[WINDOWS]\nWIDTH=640\nHEIGHT=480\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n";
    // Width is columns × size and height rows × (size + rubySize); the defaults give 20 × 16 = 320
    // by 10 × 24 = 240.
    const std::string font = "[fontdefault face=misaki.ttf rubyface=misaki.ttf size=" + std::to_string(box.size)
        + " rubysize=" + std::to_string(box.rubySize) + " width=" + std::to_string(box.columns * box.size)
        + " height=" + std::to_string(box.rows * (box.size + box.rubySize)) + "]\n[fontinit]\n[rp]\n";
    setup.files["main.iet"] = font + script;
    setup.frames = 120;
    return setup;
}

} // namespace velnora::test
