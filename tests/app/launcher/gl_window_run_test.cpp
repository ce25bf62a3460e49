// Runs in a window on OpenGL: the picture matches the software renderer's,
// and every way of asking for software (or OpenGL failing) still plays.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "test_display.h"
#include "app/launcher/window_runner.h"
#include "fs/file_context.h"
#include "fs/file.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "platform/sdl/sdl_platform.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

// Overlapping layers, one half transparent, scaled and rotated so the two
// renderers' sampling and blending are both compared.
constexpr const char* kScene = "[lyc id=0 width=320 height=240 color=203040]\n"
                               "[lyc id=1 width=120 height=80 color=ff8000]\n"
                               "[lyprop id=1 left=20 top=30 alpha=128]\n"
                               "[lyc id=2 width=40 height=40 color=00ff80]\n"
                               "[lyprop id=2 left=150 top=100 xscale=2 yscale=2]\n"
                               "[lyc id=3 width=30 height=30 color=ffffff]\n"
                               "[lyprop id=3 left=60 top=150 alpha=64]\n"
                               "[flip]\n"
                               "[var name=shown data=1]\n@\n";

struct CGlRun {
    int exitCode = -1;
    int64_t frames = 0;
    std::string errors;
    std::string dump;
    std::unique_ptr<CSurface> shot = std::make_unique<CSurface>(); // not movable itself
    bool hasShot = false;
};

CGlRun runScene(const std::string& renderer, const std::string& engineArguments, const std::string& iniExtra,
                const std::string& size = "WIDTH=320\nHEIGHT=240\n", const std::string& scene = kScene)
{
    CTempDir folder;
    folder.write("system.ini", "[WINDOWS]\n" + size + "CHARSET=UTF-8\n" + iniExtra);
    folder.write("main.iet", scene);
    CLauncherOptions options;
    options.gameDirectory = folder.str();
    options.frames = 20;
    options.renderer = renderer;
    options.engineArguments = engineArguments;
    options.dumpVarsFile = (folder.path() / "vars.txt").string();
    options.screenshotFile = (folder.path() / "shot.png").string();
    CGlRun run;
    sdl::CSdlPlatform platform;
    if (platform.initialize(run.errors))
        return run;
    std::ostringstream errors;
    CWindowRunner runner(options, errors);
    run.exitCode = runner.run(platform);
    run.frames = runner.framesRun();
    run.errors = errors.str();
    if (std::filesystem::exists(options.dumpVarsFile))
        run.dump = folder.read("vars.txt");
    CFile file(std::make_shared<CFileContext>());
    run.hasShot = !file.open(options.screenshotFile) && !CPng().load(*run.shot, file);
    return run;
}

// A value of the variable dump, "" when missing.
std::string dumped(const std::string& dump, const std::string& name)
{
    const std::string key = "\"" + name + "\": \"";
    const size_t start = dump.find(key);
    if (start == std::string::npos)
        return {};
    const size_t begin = start + key.size();
    return dump.substr(begin, dump.find('"', begin) - begin);
}

// The largest difference of any channel, or -1 when the sizes differ.
int largestDifference(const CSurface& a, const CSurface& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;
    int largest = 0;
    for (int32_t y = 0; y < a.getHeight(); ++y) {
        const uint8_t* rowA = a.getRow(y);
        const uint8_t* rowB = b.getRow(y);
        for (int32_t x = 0; x < a.getWidth(); ++x)
            for (int channel = 0; channel < 3; ++channel)
                largest = std::max(largest, std::abs(rowA[x * 4 + channel] - rowB[x * 4 + channel]));
    }
    return largest;
}

constexpr const char* kFallback = "drawing in software";

class GlWindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CTestDisplay& display = testDisplay();
        if (!display.available)
            GTEST_SKIP() << display.description;
        // SDL's offscreen driver has no GL window system of its own
        if (display.description.starts_with("SDL offscreen"))
            GTEST_SKIP() << "no X display for an OpenGL window: " << display.description;
    }
};

TEST_F(GlWindowRunTest, OpenGlPictureMatchesSoftware)
{
    const CGlRun gl = runScene("gl", "", "");
    const CGlRun soft = runScene("soft", "", "");
    ASSERT_EQ(gl.exitCode, 0) << gl.errors;
    ASSERT_EQ(soft.exitCode, 0) << soft.errors;
    EXPECT_EQ(gl.errors.find(kFallback), std::string::npos) << gl.errors;
    ASSERT_TRUE(gl.hasShot) << gl.errors;
    ASSERT_TRUE(soft.hasShot) << soft.errors;
    EXPECT_EQ(gl.shot->getWidth(), 320);
    EXPECT_EQ(gl.shot->getHeight(), 240);
    const int difference = largestDifference(*gl.shot, *soft.shot);
    EXPECT_GE(difference, 0) << "sizes differ";
    EXPECT_LE(difference, 2);
    // not a picture of nothing: the half-transparent orange is over the background
    const uint8_t* row = gl.shot->getRow(50);
    EXPECT_GT(row[40 * 4 + 2], 0x80) << "red of the orange layer";
}

TEST_F(GlWindowRunTest, SoftwareChoicesAndGlFailureStillPlay)
{
    struct CCase {
        const char* name;
        std::string renderer;
        std::string engineArguments;
        std::string ini;
    };
    const CCase cases[] = {
        { "--renderer=soft", "soft", "", "" },
        { "-fsr", "", "-fsr", "" },
        { "FORCE_SOFTWARE_RENDER=1", "", "", "FORCE_SOFTWARE_RENDER=1\n" },
        { "-fsr beats --renderer=gl", "gl", "-fsr", "" },
    };
    const CGlRun reference = runScene("soft", "", "");
    ASSERT_TRUE(reference.hasShot) << reference.errors;
    for (const CCase& c : cases) {
        const CGlRun run = runScene(c.renderer, c.engineArguments, c.ini);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.errors;
        EXPECT_NE(run.dump.find("\"shown\": \"1\""), std::string::npos) << c.name;
        EXPECT_EQ(run.errors.find(kFallback), std::string::npos) << c.name << " is a choice, not a failure";
        ASSERT_TRUE(run.hasShot) << c.name;
        EXPECT_EQ(largestDifference(*run.shot, *reference.shot), 0) << c.name;
    }
}

// Without --renderer an OpenGL on the CPU is left for the software renderer,
// said once; --renderer=gl still draws on it (OpenGlPictureMatchesSoftware).
TEST_F(GlWindowRunTest, ASoftwareRasteriserIsLeftForTheSoftwareRenderer)
{
    const CGlRun automatic = runScene("", "", "");
    const CGlRun soft = runScene("soft", "", "");
    ASSERT_EQ(automatic.exitCode, 0) << automatic.errors;
    const size_t notice = automatic.errors.find("a software rasteriser");
    if (notice == std::string::npos)
        GTEST_SKIP() << "OpenGL here runs on a GPU: " << automatic.errors;
    EXPECT_EQ(automatic.errors.find("a software rasteriser", notice + 1), std::string::npos) << automatic.errors;
    EXPECT_EQ(automatic.errors.find(kFallback), std::string::npos) << "a choice, not a failure";
    ASSERT_TRUE(automatic.hasShot && soft.hasShot);
    EXPECT_EQ(largestDifference(*automatic.shot, *soft.shot), 0);
    const CGlRun forced = runScene("gl", "", "");
    EXPECT_EQ(forced.errors.find("a software rasteriser"), std::string::npos) << forced.errors;
}

// No OpenGL library for the window (SDL is pointed at one that does not
// exist): one notice, then software.
TEST_F(GlWindowRunTest, NoOpenGlFallsBackToSoftware)
{
    const char* before = std::getenv("SDL_OPENGL_LIBRARY");
    const std::string saved = before ? before : "";
    setenv("SDL_OPENGL_LIBRARY", "/nonexistent/libGL.so.1", 1);
    const CGlRun run = runScene("gl", "", "");
    if (before)
        setenv("SDL_OPENGL_LIBRARY", saved.c_str(), 1);
    else
        unsetenv("SDL_OPENGL_LIBRARY");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const size_t notice = run.errors.find(kFallback);
    ASSERT_NE(notice, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(kFallback, notice + 1), std::string::npos) << "told once: " << run.errors;
    EXPECT_NE(run.dump.find("\"shown\": \"1\""), std::string::npos);
    EXPECT_TRUE(run.hasShot);
    EXPECT_EQ(run.frames, 20);
}

// WIDTH=0 and HEIGHT=0: the game screen is the window's whole client area on
// the desktop, and the picture has that size.
TEST_F(GlWindowRunTest, AZeroGameSizeIsTheWholeDesktop)
{
    for (const char* renderer : { "soft", "gl" }) {
        const CGlRun run = runScene(renderer, "", "", "WIDTH=0\nHEIGHT=0\n",
                                    "[var name=w system=screen_width]\n[var name=h system=screen_height]\n@\n");
        ASSERT_EQ(run.exitCode, 0) << renderer << ": " << run.errors;
        ASSERT_TRUE(run.hasShot) << renderer;
        EXPECT_GT(run.shot->getWidth(), 320) << renderer;
        EXPECT_EQ(std::to_string(run.shot->getWidth()), dumped(run.dump, "w")) << renderer;
        EXPECT_EQ(std::to_string(run.shot->getHeight()), dumped(run.dump, "h")) << renderer;
    }
}

// On OpenGL the window's drawable may be larger than the game (here the
// fullscreen test display, twice the game's size): the var functions still
// report the game screen.
TEST_F(GlWindowRunTest, ScreenSizeIsTheGameScreenOnALargerWindow)
{
    const CGlRun run = runScene("gl", "", "", "WIDTH=640\nHEIGHT=512\n",
                                "[exec command=fullscreen]\n[wait time=300]\n[var name=fs system=fullscreen]\n"
                                "[var name=w system=screen_width]\n[var name=h system=screen_height]\n@\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    if (run.errors.find(kFallback) != std::string::npos)
        GTEST_SKIP() << "no OpenGL window here: " << run.errors;
    ASSERT_EQ(dumped(run.dump, "fs"), "1") << run.dump;
    EXPECT_EQ(dumped(run.dump, "w"), "640");
    EXPECT_EQ(dumped(run.dump, "h"), "512");
}

} // namespace
} // namespace velnora::test
