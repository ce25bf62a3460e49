#pragma once
// Runs a tiny game folder through the headless runner in-process and reads
// back the variable dump, the log and the messages for the user.
#include "support/temp_dir.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velnora::test {

struct CGameRun {
    int exitCode = -1;
    int64_t frames = 0;
    std::map<std::string, std::string> vars;
    std::string log;
    std::string errors;
    bool saveFolderExists = false; // s.savepath after the run
    std::string audio; // the --audio-out file, when asked for

    // "" when the variable does not exist.
    std::string var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return vars.count(name) != 0; }
};

struct CGameSetup {
    // File name -> contents; a missing "system.ini" gets a UTF-8 one that
    // traces errors.
    std::map<std::string, std::string> files;
    std::string input;            // the input file, when not empty
    std::optional<int64_t> frames = 600;
    std::vector<std::string> extraArguments;
    bool saveDirectoryOption = true; // pass --save-dir
    bool audioOut = false;           // pass --audio-out and read the file back
};

CGameRun runGame(const CGameSetup& setup);

// A system.ini in UTF-8 with the given debug mode and level.
std::string systemIni(int mode = 1, int level = 1);

// The parsed dump form ("{", tab-indented "name": "value" lines, "}").
std::map<std::string, std::string> parseDump(const std::string& text);

} // namespace velnora::test
