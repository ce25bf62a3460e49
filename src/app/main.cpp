// The velnora program: launcher options, then a run of the game folder in a
// window, or headless when asked to or when there is no display.
#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/window_runner.h"
#include "platform/sdl/gl_probe.h"
#include "platform/sdl/sdl_platform.h"

#include <iostream>
#include <string>
#include <vector>

// Options are parsed first; a window is opened only when headless is not asked for and the
// platform starts, and otherwise the headless runner takes the same options.
int main(int argc, char** argv)
{
    using namespace velnora;
    // Run with only the probe option, the program reports the OpenGL renderer and exits. The
    // window platform is given this same program as its probe, so the driver is loaded in that
    // child process and not in this one.
    if (argc == 2 && argv[1] == sdl::GL_PROBE_OPTION)
        return sdl::runGlProbe();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
    // On a parse failure the reason and the usage text go to stderr with the usage exit code.
    if (!options) {
        std::cerr << "velnora: " << error << "\n" << launcherUsage();
        return CHeadlessRunner::EXIT_USAGE;
    }
    if (options->help) {
        std::cout << launcherUsage();
        return CHeadlessRunner::EXIT_OK;
    }
    if (options->version) {
        std::cout << launcherVersion(__DATE__);
        return CHeadlessRunner::EXIT_OK;
    }
    if (!options->headless) {
        sdl::CSdlPlatform platform;
        platform.setGlProbe(std::string(sdl::GL_PROBE_SELF));
        // initialize returns false on success. On failure the reason is printed and the run falls
        // through to headless instead of ending.
        if (!platform.initialize(error))
            return CWindowRunner(*options, std::cerr).run(platform);
        std::cerr << "velnora: no window can be opened (" << error << "); running headless\n";
    }
    return CHeadlessRunner(*options, std::cerr).run();
}
