// The velnora program: launcher options, then a run of the game folder.
#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace velnora;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
    if (!options) {
        std::cerr << "velnora: " << error << "\n" << launcherUsage();
        return CHeadlessRunner::EXIT_USAGE;
    }
    if (options->help) {
        std::cout << launcherUsage();
        return CHeadlessRunner::EXIT_OK;
    }
    if (!options->headless)
        std::cerr << "velnora: no window platform is available yet; running headless\n";
    return CHeadlessRunner(*options, std::cerr).run();
}
