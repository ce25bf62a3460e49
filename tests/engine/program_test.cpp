// The velnora program as a user runs it: exit statuses, the demo game.
#include "game_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
