/*
 * Runs a game folder through the headless launcher inside this process and gathers what the run
 * leaves behind. runGame writes the files under game/ in a temporary directory. It turns the setup
 * into command-line arguments, parses them and runs them. It then reads back the variable dump,
 * the log and, if asked for, the audio file. parseDump turns the dump text into a name-to-value
 * map.
 */
#include "game_run.h"

#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"

#include <sstream>

namespace velnora::test {

std::string systemIni(int mode, int level)
{
    return "[WINDOWS]\nCHARSET=UTF-8\nDEBUG_MODE=" + std::to_string(mode) + "\nDEBUG_LEVEL=" + std::to_string(level)
        + "\n";
}

std::map<std::string, std::string> parseDump(const std::string& text)
{
    std::map<std::string, std::string> vars;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only entry lines start with a tab and a quote, so braces and other lines are skipped.
        if (!line.starts_with("\t\""))
            continue;
        const size_t split = line.find("\": \"");
        if (split == std::string::npos)
            continue;
        // For \t"s.x": "12", the value after the separator loses its trailing comma and then its
        // quote, giving 12. The key is the text from index 2 up to the separator, s.x.
        std::string value = line.substr(split + 4);
        if (value.ends_with(','))
            value.pop_back();
        if (value.ends_with('"'))
            value.pop_back();
        vars[line.substr(2, split - 2)] = value;
    }
    return vars;
}

CGameRun runGame(const CGameSetup& setup)
{
    CTempDir dir;
    for (const auto& [name, contents] : setup.files)
        dir.write("game/" + name, contents);
    if (!setup.files.count("system.ini"))
        dir.write("game/system.ini", systemIni());
    std::vector<std::string> arguments = { "--headless", "--game=" + dir.str() + "/game",
                                           "--dump-vars=" + dir.str() + "/vars.txt", "--log=" + dir.str() + "/log.txt" };
    if (setup.saveDirectoryOption)
        arguments.push_back("--save-dir=" + dir.str() + "/save");
    if (setup.frames)
        arguments.push_back("--frames=" + std::to_string(*setup.frames));
    if (!setup.input.empty()) {
        dir.write("input.txt", setup.input);
        arguments.push_back("--input=" + dir.str() + "/input.txt");
    }
    if (setup.audioOut)
        arguments.push_back("--audio-out=" + dir.str() + "/audio.wav");
    arguments.insert(arguments.end(), setup.extraArguments.begin(), setup.extraArguments.end());
    std::string error;
    // The arguments go through the launcher's own option parser; if it rejects them, the run stops
    // here with the usage exit code and the parser's message.
    std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
    CGameRun run;
    if (!options) {
        run.errors = error;
        run.exitCode = CHeadlessRunner::EXIT_USAGE;
        return run;
    }
    std::ostringstream errors;
    CHeadlessRunner runner(*options, errors);
    run.exitCode = runner.run();
    run.frames = runner.framesRun();
    run.errors = errors.str();
    CTempDir& files = dir;
    std::error_code ignored;
    // Each output is read only when the run wrote it, so a failed run leaves those fields empty.
    if (std::filesystem::exists(dir.path() / "vars.txt", ignored))
        run.vars = parseDump(files.read("vars.txt"));
    // The check uses the save path the game itself reported in s.savepath.
    if (run.has("s.savepath"))
        run.saveFolderExists = std::filesystem::is_directory(run.var("s.savepath"), ignored);
    if (setup.audioOut && std::filesystem::exists(dir.path() / "audio.wav", ignored))
        run.audio = files.read("audio.wav");
    if (std::filesystem::exists(dir.path() / "log.txt", ignored))
        run.log = files.read("log.txt");
    return run;
}

} // namespace velnora::test
