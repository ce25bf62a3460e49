// Installed like any program: "velnora GAME" names the game, a game may be
// its archive alone, and a game installed read-only keeps its saves in the
// player's data folder.
#include "app/launcher/game_context.h"
#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/run_support.h"
#include "app/launcher/startup.h"
#include "base/dynamic_variables.h"
#include "pack/writer/pack_writer.h"
#include "support/game_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace velnora::test {
namespace {

TEST(GameArgument, OnlyAFirstArgumentNamingAGameIsTheGame)
{
    const std::set<std::string> games = { "game", "/opt/game", "story.pfs" };
    // Only these three strings count as games, so the cases do not depend on what exists on disk.
    const auto namesGame = [&](const std::string& argument) { return games.count(argument) != 0; };
    struct CCase {
        std::vector<std::string> arguments;
        std::string game;
        std::string engine;
    };
    // Each row gives the arguments, the expected game directory ("." when no argument names one)
    // and the engine arguments that are left, joined by spaces.
    const CCase cases[] = {
        { { "game" }, "game", "" },
        { { "/opt/game" }, "/opt/game", "" },                 // a slash is an engine option only when nothing is there
        { { "story.pfs", "-fsr" }, "story.pfs", "-fsr" },
        { { "--headless", "game", "x" }, "game", "x" },       // launcher options do not count
        { { "missing" }, ".", "missing" },                     // nothing of that name: the game's own argument
        { { "-fsr", "game" }, ".", "-fsr game" },              // "game" is the value of -fsr
        { { "-game" }, ".", "-game" },
        { { "x", "game" }, ".", "x game" },                   // only the first can be the game
        { { "game", "game" }, "game", "game" },
        { { "--game=g", "game" }, "g", "game" },               // --game says it already
    };
    for (const CCase& c : cases) {
        std::string error;
        const std::optional<CLauncherOptions> options = parseLauncherOptions(c.arguments, error, namesGame);
        // Every row must parse; only the split between game and engine arguments is compared.
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->gameDirectory, c.game) << c.arguments.front();
        EXPECT_EQ(options->engineArguments, c.engine) << c.arguments.front();
    }
}

TEST(GameArgument, FoldersAndArchivesOnDiskNameGames)
{
    CTempDir dir;
    // The folder holds a file and both archives are empty; extensions are compared without regard
    // to case.
    dir.write("game/main.iet", "");
    dir.write("story.pfs", "");
    dir.write("STORY2.PFS", "");
    dir.write("notes.txt", "");
    EXPECT_TRUE(namesGameOnDisk(dir.str() + "/game"));
    EXPECT_TRUE(namesGameOnDisk(dir.str() + "/story.pfs"));
    EXPECT_TRUE(namesGameOnDisk(dir.str() + "/STORY2.PFS"));
    // A file that exists but is not an archive does not name a game.
    EXPECT_FALSE(namesGameOnDisk(dir.str() + "/notes.txt"));
    EXPECT_FALSE(namesGameOnDisk(dir.str() + "/missing"));
    // A .pfs name that is missing on disk is rejected as well.
    EXPECT_FALSE(namesGameOnDisk(dir.str() + "/missing.pfs"));
}

TEST(GameArgument, AnArchiveAloneIsTheGame)
{
    CTempDir dir;
    // Version 5, with no index key, so the default sequence reads it.
    const auto archive = buildPackArchive({ { "main.iet", "[var name=opened data=1]\n[exit]\n" } }, 5);
    ASSERT_TRUE(archive);
    dir.write("shelf/story.pfs", std::string(archive->begin(), archive->end()));
    CLauncherOptions options;
    options.gameDirectory = dir.str() + "/shelf/story.pfs";
    options.headless = true;
    options.frames = 5;
    // Saves and the variable dump go to the temporary folder, so the run writes nothing beside the
    // archive.
    options.saveDirectory = dir.str() + "/saves";
    options.dumpVarsFile = dir.str() + "/vars.txt";
    std::ostringstream errors;
    EXPECT_EQ(CHeadlessRunner(options, errors).run(), CHeadlessRunner::EXIT_OK) << errors.str();
    const std::map<std::string, std::string> vars = parseDump(dir.read("vars.txt"));
    EXPECT_EQ(vars.count("opened"), 1u) << errors.str();
    // The data path is the folder that holds the archive, not the archive file itself.
    EXPECT_EQ(vars.at("s.datapath"), std::filesystem::canonical(dir.path() / "shelf").string());
}

// Root, who runs CI, writes through any mode bits: the test says which
// folders take files instead of relying on permissions.
TEST(SaveFolder, ReadOnlyGamesSaveInTheDataFolder)
{
    struct CCase {
        const char* name;
        const char* ini;
        bool writable;
        bool saveDirOption;
        const char* expected; // below the game folder, or "$" for the data folder
    };
    // "" expects the game folder itself, "/sv" a subfolder of it, and "!" the folder given with
    // --save-dir.
    const CCase cases[] = {
        { "writable home", "", true, false, "" },
        { "read-only home", "", false, false, "$" },
        { "writable SAVEPATH", "SAVEPATH=sv\n", true, false, "/sv" },
        { "read-only SAVEPATH", "SAVEPATH=sv\n", false, false, "$" },
        { "read-only, NO_SAVE", "SAVEPATH=sv\nNO_SAVE=1\n", false, false, "/sv" },
        { "--save-dir is kept", "", false, true, "!" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        dir.write("my game/system.ini", std::string("[WINDOWS]\n") + c.ini);
        const std::string data = dir.str() + "/data";
        // The data folder is pointed into this case's temporary folder before startup runs and
        // unset right after, so the cases cannot share it.
        ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
        CLauncherOptions options;
        options.gameDirectory = dir.str() + "/my game";
        if (c.saveDirOption)
            options.saveDirectory = dir.str() + "/chosen";
        CFolderKeeper folder;
        CGameContext context;
        CStartup startup(context);
        std::vector<std::string> asked;
        // Replaces the permission check with the row's answer and records each path asked, so the
        // notice can name the first one and the --save-dir row can show that nothing was probed.
        startup.setWritableTest([&](const std::string& path) {
            asked.push_back(path);
            return c.writable;
        });
        std::string error;
        ASSERT_EQ(startup.run(options, error), CStartup::OUTCOME_RUN) << error;
        unsetenv("XDG_DATA_HOME");
        const std::string home = std::filesystem::canonical(dir.path() / "my game").string();
        const std::string save = context.settings().getString(SETTING_SAVE_DATA_PATH);
        if (std::string(c.expected) == "$") {
            // The fallback is the data folder, then velnora, then the game folder's name; startup
            // must also create it.
            EXPECT_EQ(save, data + "/velnora/my game");
            EXPECT_TRUE(std::filesystem::is_directory(save));
            EXPECT_EQ(startup.saveNotice(), "velnora: the save folder " + asked.at(0)
                          + " is not writable; saves go to " + save + "\n");
        } else if (std::string(c.expected) == "!") {
            EXPECT_EQ(save, dir.str() + "/chosen");
            EXPECT_TRUE(asked.empty()) << "the player chose that folder";
            EXPECT_EQ(startup.saveNotice(), "");
        } else {
            EXPECT_EQ(save, home + c.expected);
            EXPECT_EQ(startup.saveNotice(), "");
        }
        // Only the fallback rows may create the velnora folder under the data folder.
        EXPECT_FALSE(std::filesystem::exists(data + "/velnora") && std::string(c.expected) != "$");
    }
}

TEST(SaveFolder, TheProbeFindsAWritableFolderWritable)
{
    CTempDir dir;
    dir.write("g/system.ini", "[WINDOWS]\nSAVEPATH=sv\n");
    CLauncherOptions options;
    options.gameDirectory = dir.str() + "/g";
    // No writable test is set here, so the real probe runs against the folder.
    CFolderKeeper folder;
    CGameContext context;
    CStartup startup(context);
    std::string error;
    ASSERT_EQ(startup.run(options, error), CStartup::OUTCOME_RUN) << error;
    EXPECT_EQ(startup.saveNotice(), "");
    EXPECT_EQ(context.settings().getString(SETTING_SAVE_DATA_PATH),
              std::filesystem::canonical(dir.path() / "g").string() + "/sv");
    // The probe must remove whatever it wrote to test the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "g/sv")) << "the probe leaves nothing behind";
}

TEST(SaveFolder, FallbackIsNamedAfterTheGameFolder)
{
    // The last path component names the fallback folder; "/" has none, so "root" is used.
    EXPECT_EQ(CStartup::fallbackSaveDirectory("/d", "/usr/share/games/tale"), "/d/velnora/tale");
    EXPECT_EQ(CStartup::fallbackSaveDirectory("/d", "/"), "/d/velnora/root");
}

} // namespace
} // namespace velnora::test
