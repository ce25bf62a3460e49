// OpenGL's name asked in a child process: what the probe answers, that a
// probe that fails or hangs gives no answer and is gone afterwards, and that
// the program in a window on a CPU rasteriser keeps no OpenGL driver mapped.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gl/gpu_renderer.h"
#include "platform/sdl/gl_probe.h"
#include "temp_dir.h"
#include "test_display.h"

// posix_spawn below hands this environment to the child, so variables set with setenv, such as
// DISPLAY from testDisplay, reach the program.
extern char** environ;

namespace velnora::test {
namespace {

using namespace std::chrono_literals;

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Signal 0 sends nothing and only tests that the pid exists; a child that has ended but was not
// yet reaped would still count as running.
bool running(pid_t pid)
{
    return kill(pid, 0) == 0;
}

// Each script runs as the probe with a 500 ms limit. The cases show that only a zero exit with a
// non-empty first line is an answer: a failure, a crash or a hang gives nullopt even after
// printing a name.
TEST(GlProbe, OnlyAFirstLineFromAProbeThatEndsWellIsAnAnswer)
{
    CTempDir dir;
    // The hanging scripts write their shell's pid here and then exec sleep, so the pid is the
    // probe process itself.
    const std::string pidFile = dir.str() + "/pid";
    struct CCase {
        const char* name;
        std::string body; // a shell script run as the probe
        // nullopt where the probe must give no answer.
        std::optional<std::string> answer;
    } cases[] = {
        { "answers", "[ \"$1\" = --probe-gl-renderer ] || exit 1\necho 'Mesa Intel(R) UHD Graphics 620 (KBL GT2)'",
          "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" },
        { "first line", "printf 'llvmpipe (LLVM 15.0.6, 256 bits)\\nmore\\n'", "llvmpipe (LLVM 15.0.6, 256 bits)" },
        { "no newline", "printf softpipe", "softpipe" },
        { "empty", "echo", std::nullopt },
        { "silent", "exit 0", std::nullopt },
        { "failed", "echo llvmpipe; exit 3", std::nullopt },
        { "crashed", "echo llvmpipe; kill -SEGV $$", std::nullopt },
        { "hangs", "echo $$ > '" + pidFile + "'; exec sleep 60", std::nullopt },
        { "answers and hangs", "echo $$ > '" + pidFile + "'; echo llvmpipe; exec sleep 60", std::nullopt },
    };
    for (const CCase& c : cases) {
        // Removed each round so a pid written by an earlier case is not checked again.
        std::filesystem::remove(pidFile);
        const auto script = dir.write(c.name, std::string("#!/bin/sh\n") + c.body + "\n");
        // owner_all gives the owner execute permission, which running the script directly needs.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        EXPECT_EQ(sdl::probeGlRenderer(script.string(), 500ms), c.answer) << c.name;
        // Only the hanging cases write the pid, and for them the probe must not outlive the call.
        if (std::filesystem::exists(pidFile)) {
            const pid_t pid = std::stoi(readAll(pidFile));
            EXPECT_FALSE(running(pid)) << c.name << ": the probe was left running";
        }
    }
    // A path that does not exist gives no answer rather than an error.
    EXPECT_EQ(sdl::probeGlRenderer(dir.str() + "/missing", 500ms), std::nullopt);
}

// Skips the display tests when testDisplay found no usable display, with its description as the
// reason.
class GlProbeDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CTestDisplay& display = testDisplay();
        if (!display.available)
            GTEST_SKIP() << display.description;
    }
};

// What a context of our own says, for comparison; nullopt without OpenGL.
std::optional<std::string> inProcessRenderer()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return std::nullopt;
    // A 3.3 core profile is requested; a display without one gives nullopt here and the test that
    // uses it skips.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    std::optional<std::string> name;
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            using GetString = const unsigned char* (*)(unsigned);
            const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            // A missing entry point or a null string leaves name as nullopt.
            if (const unsigned char* text = getString ? getString(0x1F01) : nullptr)
                name = reinterpret_cast<const char*>(text);
            // The context is deleted before the window it was made on.
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
    return name;
}

TEST_F(GlProbeDisplayTest, TheProgramAnswersWhatAContextOfOurOwnSays)
{
    const std::optional<std::string> expected = inProcessRenderer();
    if (!expected)
        GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
    // The program run as the probe must report the same renderer name as the context made here; 10
    // s allows for a full program start.
    EXPECT_EQ(sdl::probeGlRenderer(VELNORA_PROGRAM, 10s), expected);
}

TEST_F(GlProbeDisplayTest, TheDefaultRendererOnACpuRasteriserKeepsNoOpenGlDriverMapped)
{
    // The probe tells which OpenGL the display offers; the mapping check only means something on a
    // CPU rasteriser.
    const std::optional<std::string> device = sdl::probeGlRenderer(VELNORA_PROGRAM, 10s);
    if (!device || !isSoftwareRasteriser(*device))
        GTEST_SKIP() << "OpenGL here is not a rasteriser on the CPU";
    CTempDir dir;
    // A minimal 320 x 240 game for the program to run while its address map is read.
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    dir.write("game/main.iet", "[lyc id=0 width=320 height=240 color=203048]\n[flip]\nWaiting.@\n@\n");
    const std::string errors = dir.str() + "/errors.txt";
    const std::string game = "--game=" + dir.str() + "/game";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout is dropped and stderr goes to errors.txt, where the console line about the rasteriser
    // is watched for.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* const arguments[] = { const_cast<char*>(VELNORA_PROGRAM), const_cast<char*>(game.c_str()), nullptr };
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, VELNORA_PROGRAM, &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // the game is up once the window has drawn: the console spoke before it opened
    std::string maps;
    // Up to 200 polls of 50 ms, 10 s in all; if the message never comes, the expectation below
    // fails with the full error text.
    for (int wait = 0; wait < 200 && readAll(errors).find("a software rasteriser") == std::string::npos; ++wait)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    // Read while the process lives: after the SIGKILL and waitpid below, /proc has no entry for
    // the pid.
    maps = readAll("/proc/" + std::to_string(pid) + "/maps");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_NE(readAll(errors).find("OpenGL here is " + *device + ", a software rasteriser"), std::string::npos)
        << readAll(errors);
    // An empty map would let every driver check pass, so a failed read stops the test.
    ASSERT_FALSE(maps.empty());
    for (const char* driver : { "libGLX", "libGL.so", "libEGL", "_dri.so", "libgallium", "libLLVM" })
        EXPECT_EQ(maps.find(driver), std::string::npos) << driver << " is mapped";
}

} // namespace
} // namespace velnora::test
