/*
 * Turns the launcher's command line into CLauncherOptions. Each "--name=value" is checked against
 * the help table, which also serves as the list of known options. It is then sent to a handler for
 * switches, numbers, screenshots, the archive key, the save folder, or the member-pointer table of
 * plain text options. Words without "--" collect into the engine's argument string, except that a
 * first word naming a game on disk becomes the game folder. The same help table prints the usage
 * text, so every option needs an entry there to be accepted at all.
 */
#include "app/launcher/launcher_options.h"

#include "base/command_line.h"
#include "fs/pack_format.h"
#include "os/files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace velnora {

namespace {

// Maps an option name to the string member it fills, so plain text options share one assignment
// loop.
struct COptionText {
    std::string_view name;
    std::string CLauncherOptions::*field;
};

constexpr COptionText kTextOptions[] = {
    { "--game", &CLauncherOptions::gameDirectory },
    { "--input", &CLauncherOptions::inputFile },
    { "--dump-vars", &CLauncherOptions::dumpVarsFile },
    { "--log", &CLauncherOptions::logFile },
    { "--audio-out", &CLauncherOptions::audioOutFile },
    { "--renderer", &CLauncherOptions::renderer },
    { "--debug-address", &CLauncherOptions::debugAddress },
    { "--debug-channel", &CLauncherOptions::debugChannel },
};

// Accepts only a complete non-negative decimal: "12x", an empty text, a leading '+' or a blank,
// "-3" and a value past int64 all give nullopt.
std::optional<int64_t> parseCount(std::string_view text)
{
    int64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 0)
        return std::nullopt;
    return count;
}

bool parseFrames(std::string_view text, CLauncherOptions& options)
{
    // On a bad value the earlier --frames setting is cleared as well as rejected.
    options.frames = parseCount(text);
    return options.frames.has_value();
}

// FRAME:FILE adds a request; a value without a frame number is the final picture.
bool parseScreenshot(std::string_view value, CLauncherOptions& options)
{
    // The text before the first colon must be a count, so "C:/shots/a.png" is a plain file for the
    // final picture, while "12:a.png" asks for frame 12.
    const size_t colon = value.find(':');
    std::optional<int64_t> frame = colon == std::string_view::npos ? std::nullopt : parseCount(value.substr(0, colon));
    if (!frame) {
        options.screenshotFile = std::string(value);
        return true;
    }
    // "12:" names a frame but no file.
    if (colon + 1 == value.size())
        return false;
    options.screenshots.push_back({ *frame, std::string(value.substr(colon + 1)) });
    return true;
}

// One line of the usage per option, in the order shown.
struct COptionHelp {
    std::string_view name;
    std::string_view value; // empty for a switch
    std::string_view meaning;
};

// Also the list isKnownOption() checks, so an option absent here is refused as unknown even if
// parseOption handles it.
constexpr COptionHelp kOptionHelp[] = {
    { "--game", "DIR", "the game folder (or one holding root.pfs / NAME.pfs) or a .pfs archive; the current folder by default; also 'velnora GAME'" },
    { "--headless", "", "run without a window on a virtual clock (also when no display is there)" },
    { "--frames", "N", "stop after N frames" },
    { "--input", "FILE", "scripted input for headless runs, one 'FRAME EVENT ARGS' a line" },
    { "--dump-vars", "FILE", "write the game's variables when the run ends" },
    { "--log", "FILE", "write the game's log" },
    { "--save-dir", "DIR", "keep saves in DIR instead of the game's save folder" },
    { "--archive-key", "HEX", "40 hex digits: the index sequence of archives made with another key (or VELNORA_ARCHIVE_KEY)" },
    { "--screenshot", "FRAME:FILE", "write frame FRAME as a PNG (repeatable); FILE alone: the last frame" },
    { "--audio-out", "FILE", "headless runs: write the mixed sound as 44100 Hz 16-bit stereo WAV" },
    { "--renderer", "gl|soft|auto", "draw on OpenGL or in software; auto (the default): OpenGL unless it is a software rasteriser" },
    { "--lua-memory", "MIB", "the most memory Lua scripts may use (1024 by default, 0: no limit)" },
    { "--realtime", "", "headless runs: pace the frames at 60 per second on the real clock" },
    { "--net-timeout", "MS", "a silent server fails a cloud save after MS milliseconds (30000); headless frames wait that long for HTTP" },
    { "--http-max-download", "BYTES", "the largest body httpget and httppost write to a file (4 GiB by default, 0: no limit)" },
    { "--debug-server", "PORT", "start the debug server on PORT (the browser debugger: http://127.0.0.1:PORT/velnora/)" },
    { "--debug-address", "ADDR", "the debug server listens on ADDR (* for every address) instead of loopback only" },
    { "--debug-channel", "NAME", "the debugger channel's objects are NAME_map, NAME_server, NAME_client (Velnora_Debug)" },
    { "--help", "", "print this help" },
    { "--version", "", "print the engine version and build date" },
};

bool isKnownOption(std::string_view name)
{
    for (const COptionHelp& option : kOptionHelp)
        if (option.name == name)
            return true;
    return false;
}

// The options that take a number: nullopt for other names, else false on a usage error.
std::optional<bool> parseNumberOption(std::string_view name, std::string_view value, CLauncherOptions& options,
                                      std::string& error)
{
    if (name == "--frames") {
        if (!parseFrames(value, options)) {
            error = "--frames needs a number of frames, 0 or more";
            return false;
        }
        return true;
    }
    if (name == "--lua-memory") {
        std::optional<int64_t> megabytes = parseCount(value);
        // Capped at 2^40 MiB.
        if (!megabytes || *megabytes > (int64_t(1) << 40)) {
            error = "--lua-memory needs a number of MiB, 0 or more";
            return false;
        }
        options.luaMemoryMegabytes = *megabytes;
        return true;
    }
    if (name == "--net-timeout") {
        const std::optional<int64_t> milliseconds = parseCount(value);
        // Between 1 ms and one hour.
        if (!milliseconds || *milliseconds < 1 || *milliseconds > 3600000) {
            error = "--net-timeout needs milliseconds, 1 to 3600000";
            return false;
        }
        options.netTimeout = static_cast<uint32_t>(*milliseconds);
        return true;
    }
    if (name == "--debug-server") {
        const std::optional<int64_t> port = parseCount(value);
        // Port 0 is refused, so the narrowing cast always fits.
        if (!port || *port < 1 || *port > 65535) {
            error = "--debug-server needs a port, 1 to 65535";
            return false;
        }
        options.debugServer = static_cast<uint16_t>(*port);
        return true;
    }
    if (name == "--http-max-download") {
        const std::optional<int64_t> bytes = parseCount(value);
        if (!bytes) {
            error = "--http-max-download needs a number of bytes, 0 or more";
            return false;
        }
        options.httpMaxDownload = static_cast<uint64_t>(*bytes);
        return true;
    }
    return std::nullopt;
}

// False on a usage error.
bool parseOption(std::string_view argument, CLauncherOptions& options, std::string& error)
{
    // Split at the first '=', so a value may itself contain '=': "--log=a=b" logs to "a=b". An
    // empty value after '=' still counts as given.
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view();
    if (!isKnownOption(name)) {
        error = "unknown option " + std::string(name);
        return false;
    }
    // The switches are only flags, and a repeated switch is harmless.
    if (name == "--headless" || name == "--help" || name == "--version" || name == "--realtime") {
        if (hasValue) {
            error = std::string(name) + " takes no value";
            return false;
        }
        (name == "--headless" ? options.headless
             : name == "--help" ? options.help
             : name == "--realtime" ? options.realtime
                                  : options.version)
            = true;
        return true;
    }
    if (!hasValue) {
        error = std::string(name) + " needs a value (" + std::string(name) + "=...)";
        return false;
    }
    // Checked before the text table stores the value; "auto" is then stored as an empty renderer,
    // the default.
    if (name == "--renderer" && value != "gl" && value != "soft" && value != "auto") {
        error = "--renderer takes gl, soft or auto";
        return false;
    }
    // A value means the name was a number option, and it carries that option's result; nullopt
    // falls through to the other kinds.
    if (const std::optional<bool> parsed = parseNumberOption(name, value, options, error))
        return *parsed;
    if (name == "--screenshot") {
        if (!parseScreenshot(value, options)) {
            error = "--screenshot needs FRAME:FILE or FILE";
            return false;
        }
        return true;
    }
    if (name == "--archive-key") {
        if (!parsePackIndexKey(value)) {
            error = "--archive-key needs 40 hexadecimal digits";
            return false;
        }
        // The original text is kept once it has been validated.
        options.archiveKey = std::string(value);
        return true;
    }
    if (name == "--save-dir") {
        options.saveDirectory = std::string(value);
        return true;
    }
    for (const COptionText& option : kTextOptions)
        if (name == option.name) {
            options.*option.field = std::string(value);
            if (option.field == &CLauncherOptions::renderer && value == "auto")
                options.renderer.clear();
            return true;
        }
    // Reached only by a name listed in kOptionHelp that no branch above handles.
    error = "unknown option " + std::string(name);
    return false;
}

} // namespace

bool namesGameOnDisk(const std::string& argument)
{
    const std::optional<os::SFileStatus> status = os::fileStatus(argument);
    if (!status)
        return false;
    if (status->directory)
        return true;
    // Names of four characters or fewer give an empty suffix, so a file called just ".pfs" does
    // not count; the comparison ignores letter case, so "GAME.PFS" matches.
    std::string suffix = argument.size() > 4 ? argument.substr(argument.size() - 4) : std::string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == ".pfs";
}

std::optional<CLauncherOptions> parseLauncherOptions(const std::vector<std::string>& arguments, std::string& error)
{
    return parseLauncherOptions(arguments, error, namesGameOnDisk);
}

std::optional<CLauncherOptions> parseLauncherOptions(const std::vector<std::string>& arguments, std::string& error,
                                                     const GAME_TEST& namesGame)
{
    CLauncherOptions options;
    std::vector<std::string> engine;
    bool gameOption = false;
    for (const std::string& argument : arguments) {
        // Options may appear anywhere and are taken in order, so a later duplicate overwrites an
        // earlier one.
        if (argument.starts_with("--")) {
            if (!parseOption(argument, options, error))
                return std::nullopt;
            // Any explicit --game= stops a loose word from being read as the game, whatever their
            // order.
            gameOption = gameOption || argument.starts_with("--game=");
        } else {
            engine.push_back(argument);
        }
    }
    // Only the first: after "-x" a word is that option's value, and a later
    // word belongs to the game's own command line.
    if (!gameOption && !engine.empty() && !engine.front().starts_with('-') && namesGame(engine.front())) {
        options.gameDirectory = engine.front();
        engine.erase(engine.begin());
    }
    options.engineArguments = joinArguments(engine);
    return options;
}

std::string launcherUsage()
{
    std::string text = "usage: velnora [OPTION...] [GAME] [engine options such as -fsr]\n";
    for (const COptionHelp& option : kOptionHelp) {
        // appends, not "=" + std::string: GCC 12 at -O3 reports an overlapping copy there
        std::string left = "  ";
        left += option.name;
        if (!option.value.empty()) {
            left += '=';
            left += option.value;
        }
        // Pads the option column to 28 characters with at least two blanks, e.g. "  --frames=N"
        // (12) grows to 28 and "  --http-max-download=BYTES" (27) to 29.
        left.resize(std::max<size_t>(left.size() + 2, 28), ' ');
        text += left;
        text += option.meaning;
        text += '\n';
    }
    return text;
}

std::string launcherVersion(std::string_view buildDate)
{
    // VELNORA_VERSION must expand to a string literal, since it is joined to the literals around
    // it at compile time.
    std::string text = "velnora " VELNORA_VERSION " (built ";
    text += buildDate;
    text += ")\n";
    return text;
}

} // namespace velnora
