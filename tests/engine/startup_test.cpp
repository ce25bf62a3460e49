// Start-up through whole runs: the save folder, the single-instance lock,
// the installation variables.
#include "game_run.h"
#include "os/environment.h"
#include "os/instance_lock.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// The relative SAVEPATH "saves" is run once with NO_SAVE=0 and once with NO_SAVE=1. In both runs
// s.savepath ends in "/game/saves", so the path is resolved under the game folder either way.
// NO_SAVE only decides whether the folder is also created.
TEST(Startup, ARelativeSavePathIsMadeBelowTheHomeFolderUnlessNoSave)
{
    for (const char* noSave : { "0", "1" }) {
        CGameRun run = runGame({ .files = { { "system.ini", systemIni() + "SAVEPATH=saves\nNO_SAVE=" + noSave + "\n" },
                                            { "main.iet", "[exit]\n" } },
                                 .saveDirectoryOption = false });
        EXPECT_TRUE(run.var("s.savepath").ends_with("/game/saves")) << run.var("s.savepath");
        // The folder is on disk exactly when noSave is "0".
        EXPECT_EQ(run.saveFolderExists, std::string(noSave) == "0");
    }
}

TEST(Startup, WithoutSavePathTheHomeFolderIsTheSaveFolder)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[exit]\n" } }, .saveDirectoryOption = false });
    // With no system.ini at all, s.savepath equals s.datapath.
    EXPECT_EQ(run.var("s.savepath"), run.var("s.datapath"));
}

TEST(Startup, ASecondInstanceEndsSilently)
{
    // The address of the local `name` is added to the lock name, so separate test runs are
    // unlikely to share a lock file.
    const std::string name = "velnora-test-" + std::to_string(reinterpret_cast<uintptr_t>(&name));
    os::CInstanceLock first;
    // acquire returns false on success. The test now holds "velnora-<name>.lock" in the runtime
    // directory, which is the lock the game's PREVENT_MULTIPLE_PROCESS setting is expected to find
    // taken.
    ASSERT_FALSE(first.acquire(os::runtimeDirectory() + "/velnora-" + name + ".lock"));
    CGameRun run = runGame({ .files = { { "system.ini", systemIni() + "PREVENT_MULTIPLE_PROCESS=" + name + "\n" },
                                        { "main.iet", "[var name=ran data=1]\n[exit]\n" } } });
    // The blocked instance still exits with code 0, after drawing no frame and reporting no error.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.frames, 0);
    EXPECT_EQ(run.errors, "");
}

TEST(Startup, InstallationVariables)
{
    CGameRun run = runGame({ .files = { { "main.iet", "[exit]\n" } } });
    // The test compares exact strings, so any change to these reported values makes it fail.
    EXPECT_EQ(run.var("s.engineversion"), "2664");
    EXPECT_EQ(run.var("s.windowsversion"), "10.0");
    EXPECT_EQ(run.var("s.builddate"), "Sun Jun 23 17:41:44 2019");
    EXPECT_TRUE(run.var("s.datapath").ends_with("/game"));
}

} // namespace
} // namespace velnora::test
