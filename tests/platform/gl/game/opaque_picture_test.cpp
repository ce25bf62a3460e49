// A picture pixel of alpha 255 in a layer of full opacity replaces what is
// under it exactly, in the software renderer and on OpenGL (off-screen EGL).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/launcher/headless_runner.h"
#include "fs/file.h"
#include "fs/file_context.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "platform/gl/egl_context.h"
#include "support/temp_dir.h"
#include "pictures.h"

namespace velnora::test {
namespace {

// The value is packed as ARGB and written as a solid 8x8 PNG.
constexpr uint32_t kPicture = 0xFF0AC81Eu; // (10, 200, 30), opaque, in a picture with alpha

// errors collects the exit-status note and the runner's output. taken is true only when the
// screenshot was both opened and decoded into picture.
struct CShot {
    std::string errors;
    bool taken = false;
    CSurface picture;
};

// A 16x8 game: a background of `background`, then an 8x8 picture at (4, 0)
// drawn with `layerMode`.
void draw(const std::string& renderer, const char* background, const char* layerMode, CShot& shot)
{
    CTempDir folder;
    folder.write("system.ini", "[WINDOWS]\nWIDTH=16\nHEIGHT=8\nCHARSET=UTF-8\n");
    folder.write("pic.png", solidPng(8, 8, kPicture));
    folder.write("main.iet", std::string("[lyc id=0 width=16 height=8 color=") + background
                                 + "]\n[lyc id=1 file=pic.png]\n[lyprop id=1 left=4 layermode=" + layerMode
                                 + "]\n[flip]\n@\n");
    CLauncherOptions options;
    options.headless = true;
    options.gameDirectory = folder.str();
    options.frames = 3;
    options.renderer = renderer;
    // The shot is taken at frame 2 of the 3 frames run, after the flip in the script.
    options.screenshots.push_back({ 2, (folder.path() / "shot.png").string() });
    std::ostringstream errors;
    // A non-zero exit does not stop the function; the screenshot is still read, and errors
    // explains a failed check.
    if (CHeadlessRunner(options, errors).run() != 0)
        shot.errors = "exit status not 0: ";
    shot.errors += errors.str();
    CFile file(std::make_shared<CFileContext>());
    // open and load return false on success, so taken needs both calls to succeed.
    shot.taken = !file.open(options.screenshots.front().file) && !CPng().load(shot.picture, file);
}

std::string rgb(int64_t pixel)
{
    char text[16];
    // Keeps the low 24 bits as six hex digits, dropping alpha: for example, 0xFF0AC81E gives
    // "0ac81e", matching the strings in the cases.
    std::snprintf(text, sizeof text, "%06llx", static_cast<unsigned long long>(pixel & 0xFFFFFF));
    return text;
}

TEST(OpaquePicture, ReplacesWhatIsUnderItInBothRenderers)
{
    std::string eglError;
    const bool gl = CEglContext::create(16, 16, eglError) != nullptr;
    const struct {
        const char* background;
        const char* mode;
        const char* expected; // at the picture's pixels
    } cases[] = {
        { "000000", "normal", "0ac81e" },
        { "fa0af0", "normal", "0ac81e" },
        { "282828", "add", "32f046" },    // the channel sums
        { "808080", "screen", "85e48f" }, // 1 - (1 - under)(1 - colour)
    };
    // "" selects the software renderer.
    for (const std::string renderer : { "", "gl" }) {
        if (renderer == "gl" && !gl) {
            std::printf("no off-screen OpenGL here (%s): software renderer only\n", eglError.c_str());
            continue;
        }
        for (const auto& c : cases) {
            CShot shot;
            draw(renderer, c.background, c.mode, shot);
            const std::string where = (renderer.empty() ? "software" : renderer) + " " + c.mode + " over "
                + c.background;
            ASSERT_TRUE(shot.taken) << where << ": " << shot.errors;
            // Column 0 lies left of the picture at x = 4, so it must keep the background.
            EXPECT_EQ(rgb(shot.picture.getPixel({ 0, 4 })), c.background) << where;
            // The picture covers x from 4 to 11 and y from 0 to 7; this checks its edges and
            // middle, top and bottom rows.
            for (int32_t x : { 4, 8, 11 })
                for (int32_t y : { 0, 7 })
                    EXPECT_EQ(rgb(shot.picture.getPixel({ x, y })), c.expected) << where << " at " << x << "," << y;
        }
    }
}

} // namespace
} // namespace velnora::test
