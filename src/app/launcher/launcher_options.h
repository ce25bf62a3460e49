#pragma once
// The launcher's own options (those beginning with "--"); every other
// argument goes, joined with blanks, to the engine's command-line parser,
// except a first one that names a game folder or a .pfs archive (velnora GAME).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

// One picture to write: the output after frame `frame` was rendered.
struct CScreenshotRequest {
    int64_t frame = 0;
    std::string file;
};

struct CLauncherOptions {
    std::string gameDirectory = ".";
    bool headless = false;
    std::optional<int64_t> frames; // stop after this many frames
    std::string inputFile;
    std::string dumpVarsFile;
    std::string logFile;
    std::optional<std::string> saveDirectory; // replaces SaveDataPath
    // The archives' index sequence, 40 hex digits; empty: VELNORA_ARCHIVE_KEY
    // when set, else the built-in one.
    std::string archiveKey;
    // --screenshot=FILE: the last frame's picture (window runs).
    std::string screenshotFile;
    // --screenshot=FRAME:FILE, repeatable.
    std::vector<CScreenshotRequest> screenshots;
    std::string audioOutFile;
    std::string renderer; // "gl", "soft", or empty for the default (auto in a window)
    std::string engineArguments; // for the command-line parser
    // The Lua state's memory ceiling in MiB; 0 means none.
    int64_t luaMemoryMegabytes = 1024;
    // Headless runs paced at 60 frames per second on the real clock.
    bool realtime = false;
    // How long a network exchange may stay silent before it fails (the cloud
    // saves) or a headless frame stops waiting for it (milliseconds).
    uint32_t netTimeout = 30000;
    // The most bytes an httpget or httppost writes to its filename; 0: no limit.
    uint64_t httpMaxDownload = uint64_t(4) << 30;
    // Where the debug server listens: "" loopback only, "*" every address.
    std::string debugAddress;
    // --debug-server=PORT: a debug server from the start, whatever the game says.
    std::optional<uint16_t> debugServer;
    // The debugger channel's base name ("Velnora_Debug" when empty).
    std::string debugChannel;
    bool help = false;
    bool version = false;
};

// nullopt with `error` set on a usage error.
std::optional<CLauncherOptions> parseLauncherOptions(const std::vector<std::string>& arguments, std::string& error);
// Whether an argument names a game: tests give their own answer.
using GAME_TEST = std::function<bool(const std::string& argument)>;
std::optional<CLauncherOptions> parseLauncherOptions(const std::vector<std::string>& arguments, std::string& error,
                                                     const GAME_TEST& namesGame);
// An existing folder, or an existing file whose name ends in ".pfs".
bool namesGameOnDisk(const std::string& argument);

// One line per option with its meaning.
std::string launcherUsage();
// "velnora VERSION (built DATE)": the project version CMake was given.
std::string launcherVersion(std::string_view buildDate);

} // namespace velnora
