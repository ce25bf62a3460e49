// --headless --renderer=gl: frames drawn by the OpenGL renderer on an off-screen
// EGL context (the refusal without EGL is velnora_cli.headless_gl_without_egl).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/launcher/headless_runner.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "platform/gl/egl_context.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

// Result of one headless run: the runner's exit code, what it wrote to its error stream, and the
// decoded screenshot. exitCode starts at -1 and hasShot at false, so a run that never fills them
// reads as a failure.
struct CHeadlessShot {
    int exitCode = -1;
    std::string errors;
    bool hasShot = false;
    CSurface shot;
};

// Writes a 160x120 game whose script draws a background layer and a half-transparent orange box,
// then runs it headless for six frames with a screenshot requested at frame 5.
void runHeadless(const std::string& renderer, CHeadlessShot& result)
{
    CTempDir folder;
    folder.write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\n");
    folder.write("main.iet",
        "[lyc id=0 width=160 height=120 color=203040]\n[lyc id=1 width=60 height=40 color=ff8000]\n"
        "[lyprop id=1 left=20 top=30 alpha=128]\n[flip]\n@\n");
    CLauncherOptions options;
    options.headless = true;
    options.gameDirectory = folder.str();
    options.frames = 6;
    options.renderer = renderer;
    options.screenshots.push_back({ 5, (folder.path() / "shot.png").string() });
    std::ostringstream errors;
    result.exitCode = CHeadlessRunner(options, errors).run();
    result.errors = errors.str();
    CFile file(std::make_shared<CFileContext>());
    // Both open and load return false on success, so hasShot is true only when the file opened and
    // its PNG decoded into shot.
    result.hasShot = !file.open(options.screenshots.front().file) && !CPng().load(result.shot, file);
}

TEST(HeadlessOpenGl, FramesMatchTheSoftwareRenderer)
{
    std::string error;
    // Probes for an off-screen EGL context first; on a machine without one, the comparison is
    // skipped rather than failed.
    if (!CEglContext::create(16, 16, error))
        GTEST_SKIP() << "no off-screen OpenGL here: " << error;
    CHeadlessShot gl;
    CHeadlessShot soft;
    runHeadless("gl", gl);
    runHeadless("", soft);
    ASSERT_EQ(gl.exitCode, 0) << gl.errors;
    ASSERT_TRUE(gl.hasShot && soft.hasShot) << gl.errors;
    ASSERT_EQ(gl.shot.getWidth(), 160);
    ASSERT_EQ(gl.shot.getHeight(), 120);
    // Compares the first three bytes of every four-byte pixel in the two pictures and skips the
    // fourth (x % 4 == 3). It allows a difference of at most 2 per byte between the OpenGL and
    // software results.
    int largest = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160 * 4; ++x)
            if (x % 4 != 3)
                largest = std::max(largest, std::abs(gl.shot.getRow(y)[x] - soft.shot.getRow(y)[x]));
    EXPECT_LE(largest, 2);
}

} // namespace
} // namespace velnora::test
