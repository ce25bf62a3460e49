// The velnora program as a user runs it: exit statuses, the demo game.
#include "game_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velnora::test {
namespace {

struct CProgramRun {
    int status = -1;
    std::string output;
};

// Runs build/velnora with `arguments`, standard error joined to the output.
// `environment` prefixes the command (an env invocation).
CProgramRun runProgram(const std::string& arguments, const std::string& environment = "")
{
    const std::string command = environment + std::string(VELNORA_BINARY_ROOT) + "/velnora " + arguments + " 2>&1";
    CProgramRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, read);
    const int status = ::pclose(pipe);
    run.status = status >= 0 && (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1;
    return run;
}

TEST(Program, ExitStatuses)
{
    CTempDir dir;
    dir.write("game/main.iet", "[exit]\n");
    dir.write("empty/readme.txt", "no boot script\n");
    struct CCase {
        std::string arguments;
        int status;
        const char* output;
        std::string environment = "";
    };
    // Without a display server the program falls back to a headless run.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none ";
    const CCase cases[] = {
        { "--headless --game=" + dir.str() + "/game", 0, "" },
        { "--game=" + dir.str() + "/game", 0, "running headless", noDisplay },
        { "--headless --game=" + dir.str() + "/empty", 1, "起動スクリプトの読み込みに失敗しました。" },
        { "--headless --frames=x", 2, "--frames" },
        { "--headless --game=" + dir.str() + "/missing", 2, "game folder" },
        { "--headless --game=" + dir.str() + "/game --input=" + dir.str() + "/none.txt", 2, "input file" },
    };
    for (const CCase& c : cases) {
        CProgramRun run = runProgram(c.arguments, c.environment);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST(Program, BadInputFilesAreUsageErrors)
{
    CTempDir dir;
    dir.write("game/main.iet", "[exit]\n");
    dir.write("input.txt", "5 jump 1 2\n");
    CProgramRun run = runProgram("--headless --game=" + dir.str() + "/game --input=" + dir.str() + "/input.txt");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("input.txt:1:"), std::string::npos) << run.output;
}

TEST(Program, TheDemoGameWaitsForAClick)
{
    CTempDir dir;
    dir.write("click.txt", "60 click 10 10\n");
    const std::string demo = std::string(VELNORA_SOURCE_ROOT) + "/examples/demo";
    // Each run saves in a folder of its own: the demo's folder is its save
    // folder otherwise, and the first run's system data would reach the second.
    CProgramRun clicked = runProgram("--headless --game=" + demo + " --save-dir=" + dir.str() + "/save1 --input="
                                     + dir.str() + "/click.txt --dump-vars=" + dir.str() + "/clicked.txt");
    ASSERT_EQ(clicked.status, 0) << clicked.output;
    std::map<std::string, std::string> vars = parseDump(dir.read("clicked.txt"));
    EXPECT_EQ(vars["count"], "3");
    EXPECT_EQ(vars["greeting"], "hello from a call");
    EXPECT_EQ(vars["clicked"], "1");
    CProgramRun waited = runProgram("--headless --game=" + demo + " --save-dir=" + dir.str()
                                    + "/save2 --dump-vars=" + dir.str() + "/waited.txt");
    ASSERT_EQ(waited.status, 0) << waited.output;
    EXPECT_EQ(parseDump(dir.read("waited.txt"))["clicked"], "0");
}

// The left and right samples of a capture written by --audio-out (a 44-byte
// header, then 16-bit stereo), as one interleaved list.
std::vector<int16_t> captureSamples(const std::string& wav)
{
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 2 <= wav.size(); at += 2)
        samples.push_back(static_cast<int16_t>(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8));
    return samples;
}

// The loudest sample of stereo frames [fromMs, toMs) of a capture.
int peak(const std::vector<int16_t>& samples, uint32_t fromMs, uint32_t toMs)
{
    int loudest = 0;
    const size_t end = std::min(samples.size(), size_t(toMs) * 441 / 10 * 2);
    for (size_t i = size_t(fromMs) * 441 / 10 * 2; i < end; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
}

// Music from the start (its intro, then the loop body) until the closing fade,
// a click sound on the menu button, and a voiced line that reaches the backlog.
TEST(Program, TheDemoGameSounds)
{
    CTempDir dir;
    // Frame 30 clicks the first menu button; the other run clicks beside it,
    // which ends the menu's wait the same way but plays no click.
    dir.write("button.txt", "30 click 400 320\n");
    dir.write("beside.txt", "30 click 10 10\n");
    const std::string demo = std::string(VELNORA_SOURCE_ROOT) + "/examples/demo";
    auto run = [&](const std::string& name) {
        CProgramRun program = runProgram("--headless --game=" + demo + " --input=" + dir.str() + "/" + name
                                         + ".txt --audio-out=" + dir.str() + "/" + name + ".wav --dump-vars="
                                         + dir.str() + "/" + name + ".vars");
        EXPECT_EQ(program.status, 0) << program.output;
        return captureSamples(dir.read(name + ".wav"));
    };
    const std::vector<int16_t> button = run("button");
    const std::vector<int16_t> beside = run("beside");
    std::map<std::string, std::string> vars = parseDump(dir.read("button.vars"));
    EXPECT_EQ(vars["choice"], "a");
    EXPECT_EQ(parseDump(dir.read("beside.vars"))["choice"], "none");

    // The intro's two seconds, then the loop body again and again.
    ASSERT_GT(beside.size(), size_t(12000) * 441 / 10 * 2);
    for (uint32_t at : { 400u, 1500u, 2500u, 4500u, 6500u, 8500u, 10500u })
        EXPECT_GT(peak(beside, at, at + 250), 4000) << "no music at " << at << " ms";
    // The closing fade ends the music before the last wait does.
    const uint32_t lengthMs = uint32_t(beside.size() / 2 * 10 / 441);
    EXPECT_EQ(peak(beside, lengthMs - 300, lengthMs), 0);

    // The two runs differ only while the click sounds: from the frame of the
    // click, for the 40 ms of the sound.
    ASSERT_EQ(button.size(), beside.size());
    size_t first = button.size();
    size_t last = 0;
    for (size_t i = 0; i < button.size(); ++i) {
        if (button[i] != beside[i]) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, button.size()) << "no click sound";
    const size_t clickFrame = size_t(30 * 1000 / 60) * 441 / 10 * 2;
    EXPECT_GE(first, clickFrame);
    EXPECT_LT(first, clickFrame + 2 * 735 * 2);
    EXPECT_LT(last - first, size_t(45) * 441 / 10 * 2);

    // The voiced line is in the first backlog page, between its voice tags.
    ASSERT_TRUE(vars.count("backlog.size"));
    bool voice = false;
    bool end = false;
    for (int i = 0; i < std::stoi(vars["backlog.size"]); ++i) {
        const std::string tag = vars["backlog." + std::to_string(i)];
        voice = voice || (tag.rfind("[voice ", 0) == 0 && tag.find("file=\"voice.wav\"") != std::string::npos);
        end = end || (voice && tag == "[/voice]");
    }
    EXPECT_TRUE(voice && end) << vars["backlog.size"];
}

// The story's save menu: a right-click (after the one that stops automatic
// mode) opens it, a link saves slot 1 with its picture, and after leaving
// and opening it again the other link loads the slot back.
TEST(Program, TheDemoGameSavesAndLoadsFromItsMenu)
{
    CTempDir dir;
    dir.write("menu.txt", "420 rclick 400 300\n425 rclick 400 300\n460 click 265 100\n500 click 245 387\n"
                          "530 rclick 400 300\n560 click 380 100\n");
    const std::string demo = std::string(VELNORA_SOURCE_ROOT) + "/examples/demo";
    CProgramRun run = runProgram("--headless --game=" + demo + " --save-dir=" + dir.str() + "/save --frames=620"
                                 + " --input=" + dir.str() + "/menu.txt --log=" + dir.str() + "/log.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = dir.read("log.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "slot1.dat")) << log;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "slot1.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "autosave.dat"));
    EXPECT_NE(log.find("[load file=\"slot1.dat\""), std::string::npos) << log;
    // The load resumed right after the save, inside the menu.
    EXPECT_NE(log.find("[load file=\"slot1.dat\" time=\"300\" type=\"1\"]\n    rclick.iet(32): [jump label=\"menu\"]"),
              std::string::npos)
        << log;
}

} // namespace
} // namespace velnora::test
