#include "app/launcher/launcher_options.h"

#include "app/config/command_line.h"

#include <charconv>
#include <string_view>

namespace velnora {

namespace {

struct COptionText {
    std::string_view name;
    std::string CLauncherOptions::*field;
};

constexpr COptionText kTextOptions[] = {
    { "--game", &CLauncherOptions::gameDirectory },
    { "--input", &CLauncherOptions::inputFile },
    { "--dump-vars", &CLauncherOptions::dumpVarsFile },
    { "--log", &CLauncherOptions::logFile },
    { "--screenshot", &CLauncherOptions::screenshotFile },
    { "--audio-out", &CLauncherOptions::audioOutFile },
    { "--renderer", &CLauncherOptions::renderer },
};

bool parseFrames(std::string_view text, CLauncherOptions& options)
{
    int64_t frames = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (error != std::errc() || end != text.data() + text.size() || frames < 0)
        return false;
    options.frames = frames;
    return true;
}

// False on a usage error.
bool parseOption(std::string_view argument, CLauncherOptions& options, std::string& error)
{
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view();
    if (name == "--headless" || name == "--help") {
        if (hasValue) {
            error = std::string(name) + " takes no value";
            return false;
        }
        (name == "--headless" ? options.headless : options.help) = true;
        return true;
    }
    if (!hasValue) {
        error = std::string(name) + " needs a value (" + std::string(name) + "=...)";
        return false;
    }
    if (name == "--frames") {
        if (!parseFrames(value, options)) {
            error = "--frames needs a number of frames, 0 or more";
            return false;
        }
        return true;
    }
    if (name == "--save-dir") {
        options.saveDirectory = std::string(value);
        return true;
    }
    for (const COptionText& option : kTextOptions)
        if (name == option.name) {
            options.*option.field = std::string(value);
            return true;
        }
    error = "unknown option " + std::string(name);
    return false;
}

} // namespace

std::optional<CLauncherOptions> parseLauncherOptions(const std::vector<std::string>& arguments, std::string& error)
{
    CLauncherOptions options;
    std::vector<std::string> engine;
    for (const std::string& argument : arguments) {
        if (argument.starts_with("--")) {
            if (!parseOption(argument, options, error))
                return std::nullopt;
        } else {
            engine.push_back(argument);
        }
    }
    options.engineArguments = joinArguments(engine);
    return options;
}

std::string launcherUsage()
{
    return "usage: velnora [--game=DIR] [--headless] [--frames=N] [--input=FILE] [--dump-vars=FILE]\n"
           "               [--log=FILE] [--save-dir=DIR] [engine options such as -fsr]\n";
}

} // namespace velnora
