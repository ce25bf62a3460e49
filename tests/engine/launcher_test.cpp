// The launcher's parts: options, the pack path, frame pacing, the dump form.
#include "app/launcher/fps.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/startup.h"
#include "app/launcher/variable_dump.h"
#include "vars/expr/variables.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velnora::test {
namespace {

// Options in the --name=value form are taken by the launcher. Everything else goes on to the
// engine in its order, joined by spaces, with the argument that contains a space put in quotes.
TEST(LauncherOptions, LauncherOptionsAreTakenAndTheRestGoesToTheEngine)
{
    std::string error;
    std::optional<CLauncherOptions> options = parseLauncherOptions(
        { "-fsr", "--game=g", "--headless", "--frames=12", "/name", "two words", "--save-dir=s" }, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->gameDirectory, "g");
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->frames, 12);
    EXPECT_EQ(options->saveDirectory, "s");
    EXPECT_EQ(options->engineArguments, "-fsr /name \"two words\"");
}

TEST(LauncherOptions, UsageErrors)
{
    // Each argument is tried alone: frames must be a non-negative number, headless takes no value,
    // game needs one, and a port must be a number from 1 to 65535. Every rejection also fills
    // error.
    for (const char* bad : { "--frames=-1", "--frames=x", "--frames", "--nope=1", "--headless=1", "--game",
                             "--debug-server=0", "--debug-server=65536", "--debug-server=http", "--debug-server" }) {
        std::string error;
        EXPECT_FALSE(parseLauncherOptions({ bad }, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(LauncherOptions, DebugServerPort)
{
    // No option leaves the port unset; 1 and 65535 are the edges still accepted.
    const std::pair<std::vector<std::string>, std::optional<uint16_t>> cases[] = {
        { {}, std::nullopt },
        { { "--debug-server=8080" }, 8080 },
        { { "--debug-server=1" }, 1 },
        { { "--debug-server=65535" }, 65535 },
    };
    for (const auto& [arguments, port] : cases) {
        std::string error;
        const std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->debugServer, port);
    }
}

TEST(PackPath, ChoosesTheArchiveOfTheFirstProgramThenRootThenTheProgram)
{
    struct CCase {
        std::vector<std::string> names;
        std::set<std::string> opening;
        std::set<std::string> archives;
        std::string expected;
    };
    // Programs are taken in byte order, so B.exe comes before a.exe, and b.exe being listed first
    // does not matter. The first program's .pfs wins if it opens, then root.pfs, then a program
    // with an archive inside, and /h/root.pfs is the answer when nothing fits.
    const CCase cases[] = {
        { { "b.exe", "a.exe", "a.pfs", "b.pfs", "root.pfs" }, { "/h/a.pfs", "/h/b.pfs", "/h/root.pfs" }, {}, "/h/a.pfs" },
        { { "a.exe", "root.pfs" }, { "/h/root.pfs" }, {}, "/h/root.pfs" },
        { { "a.exe" }, {}, { "/h/a.exe" }, "/h/a.exe" },
        { { "a.exe" }, {}, {}, "/h/root.pfs" },
        { {}, {}, {}, "/h/root.pfs" },
        { { "B.exe", "a.exe" }, { "/h/B.pfs", "/h/a.pfs" }, {}, "/h/B.pfs" },
    };
    for (const CCase& c : cases) {
        auto opens = [&](const std::string& path) { return c.opening.count(path) != 0; };
        auto hasArchive = [&](const std::string& path) { return c.archives.count(path) != 0; };
        EXPECT_EQ(CStartup::choosePackPath("/h", c.names, opens, hasArchive), c.expected);
    }
}

TEST(Fps, PacesSixtyFramesASecond)
{
    CFps fps;
    // The first call renders at once. At 1005 ms, 11.67 ms remain to the next 16.67 ms step, cut
    // to 11. A 40 ms frame falls behind, so rendering is skipped without a sleep.
    EXPECT_TRUE(fps.pace(1000).render);
    CFps::CDecision early = fps.pace(1005); // 16.67 - 5 ms to go
    EXPECT_TRUE(early.render);
    EXPECT_EQ(early.sleep, 11u);
    fps.woke(1005, 1016);
    CFps::CDecision late = fps.pace(1016 + 40); // a 40 ms frame: behind schedule
    EXPECT_FALSE(late.render);
    EXPECT_EQ(late.sleep, 0u);
    CFps::CDecision stall = fps.pace(1016 + 1000);
    EXPECT_TRUE(stall.render) << "after a stall of a second the schedule starts afresh";
    EXPECT_EQ(stall.sleep, 0u);
}

TEST(VariableDump, SortsNamesAndEscapesBackslashesAndLineFeeds)
{
    // Names come out sorted, a before b. Line feeds and backslashes are escaped but double quotes
    // are not, and an empty set gives just the braces.
    CVariables variables;
    variables.setString("b", "line\nnext \\ \"quoted\"");
    variables.setInt("a", 5);
    EXPECT_EQ(formatVariableDump(variables), "{\n\t\"a\": \"5\",\n\t\"b\": \"line\\nnext \\\\ \"quoted\"\"\n}\n");
    EXPECT_EQ(formatVariableDump(CVariables()), "{\n}\n");
}

} // namespace
} // namespace velnora::test
