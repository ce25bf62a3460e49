// Whole runs in a window: tiny games, SDL events pushed at chosen frames, the
// variable dump read afterwards.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "app/launcher/window_runner.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "platform/sdl/sdl_platform.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "test_display.h"

namespace velnora::test {
namespace {

using PUSH = std::function<void(uint32_t windowId)>;

// One game to run: the script becomes main.iet, systemIni becomes system.ini, and each entry of
// files is written beside them under its own name. With the defaults the game runs 60 frames in a
// 320 x 240 window.
struct CWindowGame {
    std::string script;
    // The pushes under a key run in the frame hook of the frame with that number, in list order. A
    // frame with no entry pushes nothing.
    std::map<int64_t, std::vector<PUSH>> pushes; // by frame
    int64_t frames = 60;
    std::string systemIni = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n";
    std::map<std::string, std::string> files; // more files of the game
    std::string renderer;                     // --renderer, "" for the default
};

// What a run left behind. exitCode stays -1 when the platform fails to start, and errors then
// holds the platform's message.
struct CWindowRun {
    int exitCode = -1;
    int64_t frames = 0;
    std::string dump;
    std::string errors;
    std::vector<host::CRect> rects; // the client area at the start of every frame
    std::string screenshot;

    // Matches the key as it appears in the dump, so it is true whatever the value looks like,
    // quoted or not.
    bool has(const std::string& name) const { return dump.find("\"" + name + "\": ") != std::string::npos; }
    // Returns the text between the quote that opens the value and the next double quote. For a
    // dump holding "advanced": "1", var("advanced") gives 1. A name that is missing, or whose
    // value is not a quoted string, gives <absent>.
    std::string var(const std::string& name) const
    {
        const std::string key = "\"" + name + "\": \"";
        const size_t at = dump.find(key);
        if (at == std::string::npos)
            return "<absent>";
        const size_t begin = at + key.size();
        return dump.substr(begin, dump.find('"', begin) - begin);
    }
};

void push(SDL_Event event)
{
    SDL_PushEvent(&event);
}

// The closure captures the key by value and takes the window id only when it runs, because the id
// is known only after the runner has made the window.
PUSH key(bool down, SDL_Scancode scancode, SDL_Keycode keycode)
{
    return [=](uint32_t id) {
        SDL_Event event {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        push(event);
    };
}

// The left button, at window coordinates x, y, in the window given when the closure runs.
PUSH button(bool down, int x, int y)
{
    return [=](uint32_t id) {
        SDL_Event event {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        push(event);
    };
}

// The request that the window's own close button sends, addressed to the window given when the
// closure runs.
PUSH closeButton()
{
    return [](uint32_t id) {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        push(event);
    };
}

// Writes the game into a fresh temporary folder, points the launcher options at it and runs a
// CWindowRunner on a new SDL platform. Each frame, the hook records the client rect and fires that
// frame's pushes. Afterwards the dump and the screenshots are read back from the folder, and a
// file that was not written leaves an empty string. frameShotFiles, when given, gets one entry per
// request, in request order.
CWindowRun runInWindow(const CWindowGame& game, const std::string& screenshot = "",
    const std::vector<CScreenshotRequest>& frameShots = {}, std::vector<std::string>* frameShotFiles = nullptr)
{
    CTempDir folder;
    folder.write("system.ini", game.systemIni);
    folder.write("main.iet", game.script);
    for (const auto& [name, bytes] : game.files)
        folder.write(name, bytes);
    CLauncherOptions options;
    options.gameDirectory = folder.str();
    options.frames = game.frames;
    options.renderer = game.renderer;
    // The dump goes inside the temporary folder, so it is removed with the folder and runs never
    // share it.
    options.dumpVarsFile = (folder.path() / "vars.txt").string();
    if (!screenshot.empty())
        options.screenshotFile = (folder.path() / screenshot).string();
    for (const CScreenshotRequest& shot : frameShots)
        options.screenshots.push_back({ shot.frame, (folder.path() / shot.file).string() });
    std::ostringstream errors;
    CWindowRun run;
    sdl::CSdlPlatform platform;
    std::string error;
    // A nonzero result from initialize is a failure. The run returns before any runner exists.
    if (platform.initialize(error)) {
        run.errors = error;
        return run;
    }
    CWindowRunner runner(options, errors);
    // Before the runner has a window, the hook records nothing and pushes nothing, so pushes keyed
    // to such frames are dropped and rects holds only frames that had a window.
    runner.setFrameHook([&](int64_t frame) {
        CGameWindow* window = runner.gameWindow();
        if (!window)
            return;
        run.rects.push_back(window->desktopWindow().clientRect());
        auto pushes = game.pushes.find(frame);
        if (pushes == game.pushes.end())
            return;
        // The cast holds because the window was made by the SDL platform, and the SDL window id is
        // what the pushed events are addressed to.
        const uint32_t id = static_cast<sdl::CSdlWindow&>(window->desktopWindow()).windowId();
        for (const PUSH& p : pushes->second)
            p(id);
    });
    run.exitCode = runner.run(platform);
    run.frames = runner.framesRun();
    run.errors = errors.str();
    // The dump can be absent, for instance when the game fails to boot. The dump then stays empty
    // and every var reads <absent>.
    if (std::filesystem::exists(options.dumpVarsFile))
        run.dump = folder.read("vars.txt");
    if (!screenshot.empty() && std::filesystem::exists(options.screenshotFile))
        run.screenshot = folder.read(screenshot);
    if (frameShotFiles) {
        for (const CScreenshotRequest& shot : frameShots)
            frameShotFiles->push_back(
                std::filesystem::exists(folder.path() / shot.file) ? folder.read(shot.file) : std::string());
    }
    return run;
}

// Every test here needs a real display and is skipped, with the display's description, when there
// is none.
class WindowRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CTestDisplay& display = testDisplay();
        if (!display.available)
            GTEST_SKIP() << display.description;
    }
};

// advanced is the value expected of the variable advanced after the run. <absent> means the click
// wait was never passed.
struct CInputCase {
    const char* name;
    std::map<int64_t, std::vector<PUSH>> pushes;
    std::string advanced;
};

TEST_F(WindowRunnerTest, ClicksAndKeysReachTheScenario)
{
    // Press at frame 10 and release at frame 12 for the click and for Enter. The B key is only
    // pressed, and the last case pushes nothing, so both must leave the first wait holding.
    const CInputCase cases[] = {
        { "a click", { { 10, { button(true, 100, 60) } }, { 12, { button(false, 100, 60) } } }, "1" },
        { "Enter", { { 10, { key(true, SDL_SCANCODE_RETURN, SDLK_RETURN) } },
                       { 12, { key(false, SDL_SCANCODE_RETURN, SDLK_RETURN) } } }, "1" },
        { "a key of no role", { { 10, { key(true, SDL_SCANCODE_B, SDLK_b) } } }, "<absent>" },
        { "nothing", {}, "<absent>" },
    };
    for (const CInputCase& c : cases) {
        // The script waits for a click, then sets advanced, then waits twice more, so the variable
        // exists only if the first wait was passed within 40 frames.
        const CWindowRun run = runInWindow({ "@[var name=advanced data=1]\n@\n@\n", c.pushes, 40 });
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.errors;
        EXPECT_EQ(run.var("advanced"), c.advanced) << c.name;
    }
}

// With power saving a window waiting for the player sleeps until input
// arrives: the click must still wake it and reach the scenario, and a
// timed wait (which keeps it awake) must still end.
TEST_F(WindowRunnerTest, PowerSavingSleepsUntilInputWithoutLosingIt)
{
    // The default window settings plus POWER_SAVING=1.
    const std::string ini = "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\nPOWER_SAVING=1\n";
    // Only 8 frames: the press at 4 and the release at 5 must be seen at once, or the variable
    // stays unset.
    const CWindowRun clicked = runInWindow({ "@[var name=advanced data=1]\n@\n",
        { { 4, { button(true, 100, 60) } }, { 5, { button(false, 100, 60) } } }, 8, ini });
    EXPECT_EQ(clicked.exitCode, 0) << clicked.errors;
    EXPECT_EQ(clicked.var("advanced"), "1");
    // Nothing is pushed, so only the timed wait of 100 ms ending can set waited within 20 frames.
    const CWindowRun timed = runInWindow({ "[wait time=100]\n[var name=waited data=1]\n@\n", {}, 20, ini });
    EXPECT_EQ(timed.var("waited"), "1");
}

// A square game on the wide display: the side picture fills the margins
// beside the picture, whichever renderer draws. A grey picture decodes to
// 8-bit pixels, which the window cannot tile as they are. The player's
// Alt+Enter goes fullscreen under every renderer.
TEST_F(WindowRunnerTest, AGreySidePictureFillsTheMarginsInFullscreen)
{
    // A 240 x 240 red layer in a 240 x 240 window. Alt and Enter go down together at frame 3 and
    // come up in reverse order at frame 5.
    CWindowGame game { "[lyc id=0 width=240 height=240 color=ff0000]\n[flip]\n@\n",
        { { 3, { key(true, SDL_SCANCODE_LALT, SDLK_LALT), key(true, SDL_SCANCODE_RETURN, SDLK_RETURN) } },
            { 5, { key(false, SDL_SCANCODE_RETURN, SDLK_RETURN), key(false, SDL_SCANCODE_LALT, SDLK_LALT) } } },
        20, "[WINDOWS]\nWIDTH=240\nHEIGHT=240\nCHARSET=UTF-8\nSIDE_PICTURE=side.png\n" };
    // A 2 x 2 picture whose every 8-bit pixel is 0x80.
    game.files["side.png"] = solidPng(2, 2, 0x80, ISurface::FORMAT_A8);
    const CWindowRun run = runInWindow(game, "shot.png");
    ASSERT_FALSE(run.screenshot.empty()) << run.errors;
    // The screenshot bytes are written to a file again, because CPng loads through a CFile. open
    // and load report failure with true.
    CTempDir folder;
    folder.write("shot.png", run.screenshot);
    CFile file(std::make_shared<CFileContext>());
    CSurface shot;
    ASSERT_FALSE(file.open((folder.path() / "shot.png").string()));
    ASSERT_FALSE(CPng().load(shot, file));
    ASSERT_GT(shot.getWidth(), shot.getHeight()) << "a display wider than tall";
    // The margin is sampled 2 pixels in from the left edge at mid height, and the picture at the
    // centre. With the display wider than tall, the 240 x 240 picture is centred and the left edge
    // is margin.
    const int64_t margin = shot.getPixel({ 2, shot.getHeight() / 2 });
    const int64_t picture = shot.getPixel({ shot.getWidth() / 2, shot.getHeight() / 2 });
    // The alpha byte is masked off. The grey value 0x80 must appear in all three colour channels.
    EXPECT_EQ(margin & 0xFFFFFF, 0x808080);
    EXPECT_EQ(picture & 0xFFFFFF, 0xFF0000);
}

TEST_F(WindowRunnerTest, TheScenarioCanConsumeTheCloseButton)
{
    // Two click waits and then [exit]. No click is ever pushed, so only the close request can end
    // this run before its frames run out.
    const std::string wait = "@\n@\n[exit]\n";
    const CWindowRun closed = runInWindow({ wait, { { 5, { closeButton() } } } });
    EXPECT_EQ(closed.exitCode, 0) << closed.errors;
    // The close request is pushed in frame 5's hook, and with no handler the run ends there with
    // exit code 0.
    EXPECT_EQ(closed.frames, 5) << "the frame that sees the close request is not run";
    // With [setonwindowbutton] the close request jumps to *closing instead of ending the run, so
    // all 60 frames run and closing is set.
    const CWindowRun kept = runInWindow(
        { "[setonwindowbutton button=0 label=closing]\n" + wait + "*closing\n[var name=closing data=1]\n@\n",
            { { 5, { closeButton() } } } });
    EXPECT_EQ(kept.frames, 60);
    EXPECT_EQ(kept.var("closing"), "1");
    EXPECT_EQ(kept.var("s.status.windowbutton"), "0");
}

TEST_F(WindowRunnerTest, AltEnterTogglesFullscreenAndBackWithoutAdvancing)
{
    // Alt and then Enter in one frame. The release comes in reverse order.
    const auto altEnter = std::vector<PUSH> { key(true, SDL_SCANCODE_LALT, SDLK_LALT),
        key(true, SDL_SCANCODE_RETURN, SDLK_RETURN) };
    const auto release = std::vector<PUSH> { key(false, SDL_SCANCODE_RETURN, SDLK_RETURN),
        key(false, SDL_SCANCODE_LALT, SDLK_LALT) };
    // Alt+Enter at 5 goes fullscreen, and the click at 25/27 passes the first wait, so on records
    // fullscreen. Alt+Enter at 35 leaves fullscreen, and the click at 55/57 passes the second
    // wait, so off records the window. Neither Enter may count as the click.
    const CWindowRun run = runInWindow({ "@[var name=on system=fullscreen]\n@[var name=off system=fullscreen]\n@\n",
        // clicks inside the picture both in the window and letterboxed on the display
        { { 5, altEnter }, { 7, release }, { 25, { button(true, 160, 120) } }, { 27, { button(false, 160, 120) } },
            { 35, altEnter }, { 37, release }, { 55, { button(true, 160, 120) } },
            { 57, { button(false, 160, 120) } } },
        80 });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.var("on"), "1") << "Enter with Alt toggled, and did not pass the click wait";
    EXPECT_EQ(run.var("off"), "0");
    // One rect per frame, so the window exists from the first hook call of all 80.
    ASSERT_EQ(run.rects.size(), 80u);
    // Frame 30 lies between the two toggles. 1280 is the display width this test expects.
    EXPECT_EQ(run.rects[30].width, 1280) << "fullscreen covers the display";
    // Frame 3 is before the first toggle and frame 79 is after the second.
    EXPECT_EQ(run.rects[79], run.rects[3]) << "back to the same position and size";
}

// On OpenGL a script's fullscreen goes through the window rules and back;
// under the software renderer the window stays as it is.
TEST_F(WindowRunnerTest, ExecFullscreenGoesThroughTheWindowRules)
{
    // Only the OpenGL renderer is expected to enter fullscreen from the script.
    const struct {
        const char* renderer;
        const char* on;
    } cases[] = { { "gl", "1" }, { "soft", "0" } };
    for (const auto& c : cases) {
        // Fullscreen is toggled on, recorded, held for 200 ms, then toggled off and recorded, all
        // within 40 frames.
        CWindowGame game { "[exec command=fullscreen][var name=on system=fullscreen][wait time=200]"
                           "[exec command=fullscreen][var name=off system=fullscreen]@\n",
            {}, 40 };
        game.renderer = c.renderer;
        const CWindowRun run = runInWindow(game);
        // When OpenGL was asked for but the runner reports drawing in software, the OpenGL case
        // cannot be checked and is skipped with a note.
        if (c.on == std::string("1") && run.errors.find("drawing in software") != std::string::npos) {
            std::printf("no OpenGL window here: %s\n", run.errors.c_str());
            continue;
        }
        EXPECT_EQ(run.var("on"), c.on) << c.renderer << "\n" << run.errors;
        EXPECT_EQ(run.var("off"), "0") << c.renderer;
        EXPECT_EQ(run.rects.back(), run.rects.front()) << c.renderer;
        // Under software, every rect of the run must equal the first, not only the last one.
        if (*c.on == '0') {
            EXPECT_TRUE(std::all_of(run.rects.begin(), run.rects.end(), [&](const host::CRect& r) {
                return r == run.rects.front();
            })) << "the software window never changed";
        }
    }
}

TEST_F(WindowRunnerTest, AScreenshotIsReadBackFromTheWindow)
{
    const CWindowRun run = runInWindow({ "@\n", {}, 5 }, "shot.png");
    // 24 bytes reach the end of the IHDR height: an 8-byte signature, a 4-byte length, a 4-byte
    // type, then 4-byte width and height. Bytes 1 to 3 of the signature spell PNG.
    ASSERT_GE(run.screenshot.size(), 24u) << run.errors;
    EXPECT_EQ(run.screenshot.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        return (static_cast<uint8_t>(run.screenshot[at]) << 24) | (static_cast<uint8_t>(run.screenshot[at + 1]) << 16)
            | (static_cast<uint8_t>(run.screenshot[at + 2]) << 8) | static_cast<uint8_t>(run.screenshot[at + 3]);
    };
    // The width is at offset 16 and the height at offset 20, both big-endian. 320 x 240 is the
    // default window's size.
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// The size a PNG's header gives, or 0 x 0.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png)
{
    // Shorter than 24 bytes, or without PNG in signature bytes 1 to 3, gives 0 x 0.
    if (png.size() < 24 || png.substr(1, 3) != "PNG")
        return { 0, 0 };
    // Each byte goes through uint8_t and then uint32_t, so that a byte of 0x80 or above neither
    // sign-extends nor shifts into a sign bit.
    const auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24)
            | (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16)
            | (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8)
            | static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    return { be32(16), be32(20) };
}

// A window that cannot be made (a negative size) is reported in a message box as well
// as on the terminal, though there is no window to own the box.
TEST_F(WindowRunnerTest, AWindowThatCannotBeMadeIsReportedInABox)
{
    CTempDir folder;
    // WIDTH and HEIGHT of -1 make the window request fail at boot.
    folder.write("system.ini", "[WINDOWS]\nWIDTH=-1\nHEIGHT=-1\nCHARSET=UTF-8\n");
    folder.write("main.iet", "@\n");
    CLauncherOptions options;
    options.gameDirectory = folder.str();
    options.frames = 3;
    sdl::CSdlPlatform platform;
    std::string error;
    // The platform is started by hand, because runInWindow would hide the runner that the message
    // hook has to be set on.
    ASSERT_FALSE(platform.initialize(error)) << error;
    std::ostringstream errors;
    CWindowRunner runner(options, errors);
    std::vector<std::string> boxes;
    // Only the text of each box is kept. The caption is not checked.
    runner.setMessageHook([&](std::string_view caption, std::string_view text) { boxes.emplace_back(text); });
    EXPECT_EQ(runner.run(platform), CWindowRunner::EXIT_BOOT_FAILED) << errors.str();
    ASSERT_EQ(boxes.size(), 1u) << errors.str();
    // The box must carry the window-creation failure message, and the terminal stream must contain
    // the box's whole text.
    EXPECT_NE(boxes[0].find("ウィンドウの生成に失敗しました"), std::string::npos) << boxes[0];
    EXPECT_NE(errors.str().find(boxes[0]), std::string::npos) << "the terminal says the same";
}

// A player who started the program from a desktop has no terminal: a game
// that is missing or does not boot is named in a box too.
TEST_F(WindowRunnerTest, NoGameIsReportedInABox)
{
    CTempDir folder;
    // A folder that exists but holds only a readme, so it is entered but has no game in it.
    folder.write("empty/readme.txt", "");
    struct CCase {
        std::string game;
        int exitCode;
        const char* said;
    };
    // A folder that cannot be entered is a usage error, while a folder without a game fails the
    // boot.
    const CCase cases[] = {
        { folder.str() + "/missing", CWindowRunner::EXIT_USAGE, "cannot enter the game folder" },
        { folder.str() + "/empty", CWindowRunner::EXIT_BOOT_FAILED, "no game was found in" },
    };
    // One platform serves both runners, started once before the loop.
    sdl::CSdlPlatform platform;
    std::string error;
    ASSERT_FALSE(platform.initialize(error)) << error;
    for (const CCase& c : cases) {
        CLauncherOptions options;
        options.gameDirectory = c.game;
        options.frames = 3;
        std::ostringstream errors;
        CWindowRunner runner(options, errors);
        std::vector<std::string> boxes;
        runner.setMessageHook([&](std::string_view caption, std::string_view text) { boxes.emplace_back(text); });
        EXPECT_EQ(runner.run(platform), c.exitCode) << errors.str();
        // Exactly one box per case, even though no game window was ever made.
        ASSERT_EQ(boxes.size(), 1u) << errors.str();
        EXPECT_NE(boxes[0].find(c.said), std::string::npos) << boxes[0];
        EXPECT_NE(errors.str().find(c.said), std::string::npos) << "the terminal says it too";
    }
}

// s.windowstouch is whether SDL sees a touch device, not a constant.
TEST_F(WindowRunnerTest, WindowsTouchIsTheDesktops)
{
    const CWindowRun run = runInWindow({ "@\n", {}, 3 });
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The expected value is taken from SDL's own touch device count during the test, so the check
    // holds on any machine.
    EXPECT_EQ(run.var("s.windowstouch"), SDL_GetNumTouchDevices() > 0 ? "1" : "0");
}

// --screenshot=FRAME:FILE in a window: each frame's own picture, the scene as it
// was then (the background changes colour at frame 10).
TEST_F(WindowRunnerTest, FrameScreenshotsAreWrittenAfterTheirFrame)
{
    // A red background is flipped, and after a 150 ms wait a blue one replaces it. Frame 2 falls
    // before the change and frame 35 after it.
    const std::string script = "[lyc id=0 width=320 height=240 color=ff0000]\n[flip]\n[wait time=150]\n"
                               "[lyc id=0 width=320 height=240 color=0000ff]\n[flip]\n@\n";
    std::vector<std::string> files;
    // No end-of-run screenshot. The two frame shots come back in files in request order.
    const CWindowRun run
        = runInWindow({ script, {}, 40 }, "", { { 2, "early.png" }, { 35, "late.png" } }, &files);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& png : files)
        EXPECT_EQ(pngSize(png), std::make_pair(320u, 240u)) << run.errors;
    EXPECT_NE(files[0], files[1]) << "the two frames show different scenes";
}

} // namespace
} // namespace velnora::test
