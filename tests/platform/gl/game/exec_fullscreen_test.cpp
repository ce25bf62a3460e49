// A script's fullscreen toggles the window on OpenGL and leaves it alone
// under the software renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "app/launcher/headless_runner.h"
#include "game_run.h"
#include "platform/gl/egl_context.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

TEST(ExecFullscreen, TogglesOnlyWhenOpenGlDraws)
{
    std::string eglError;
    // Only probes whether off-screen EGL works; the context is discarded at once.
    const bool gl = CEglContext::create(16, 16, eglError) != nullptr;
    const struct {
        const char* renderer;
        const char* fullscreen; // after the first exec
    } cases[] = { { "", "0" }, { "soft", "0" }, { "gl", "1" } };
    for (const auto& c : cases) {
        // Without a context the gl case is skipped and reported, while the other cases still run.
        if (c.renderer == std::string("gl") && !gl) {
            std::printf("no off-screen OpenGL here (%s)\n", eglError.c_str());
            continue;
        }
        CTempDir folder;
        folder.write("system.ini", "[WINDOWS]\nWIDTH=16\nHEIGHT=8\nCHARSET=UTF-8\n");
        // The script toggles fullscreen and stores the flag in "on", then toggles again and stores
        // it in "off".
        folder.write("main.iet", "[exec command=fullscreen]\n[var name=on system=fullscreen]\n"
                                 "[exec command=fullscreen]\n[var name=off system=fullscreen]\n@\n");
        CLauncherOptions options;
        options.headless = true;
        options.gameDirectory = folder.str();
        options.frames = 3;
        options.renderer = c.renderer;
        // The runner writes the script variables here, and parseDump reads them back.
        options.dumpVarsFile = (folder.path() / "vars.txt").string();
        std::ostringstream errors;
        ASSERT_EQ(CHeadlessRunner(options, errors).run(), 0) << c.renderer << ": " << errors.str();
        const std::map<std::string, std::string> vars = parseDump(folder.read("vars.txt"));
        // A variable missing from the dump reads as "", which matches no expected value.
        EXPECT_EQ(vars.count("on") ? vars.at("on") : "", c.fullscreen) << "renderer " << c.renderer;
        // After a second toggle, every renderer must read 0 again.
        EXPECT_EQ(vars.count("off") ? vars.at("off") : "", "0") << "renderer " << c.renderer;
    }
}

} // namespace
} // namespace velnora::test
