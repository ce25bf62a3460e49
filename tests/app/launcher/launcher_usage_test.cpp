// What a newcomer at the terminal sees: unknown options named as such, one
// line of meaning per option, the version.
#include <gtest/gtest.h>

#include <sstream>

#include "app/launcher/launcher_options.h"

namespace velnora {
namespace {

// Each single argument must be refused with exactly the listed message. The value of an unknown
// option is dropped from the message, so --bogus=1 reports only --bogus.
TEST(LauncherUsage, UsageErrorsSayWhatIsWrong)
{
    struct CCase {
        const char* argument;
        const char* error;
    };
    const CCase cases[] = {
        { "--bogus", "unknown option --bogus" },
        { "--bogus=1", "unknown option --bogus" },
        { "--game", "--game needs a value (--game=...)" },
        { "--help=yes", "--help takes no value" },
        { "--version=2", "--version takes no value" },
        { "--archive-key=00ff", "--archive-key needs 40 hexadecimal digits" },
    };
    for (const CCase& c : cases) {
        std::string error;
        // An empty optional means the arguments were refused, and the reason is left in error.
        EXPECT_FALSE(parseLauncherOptions({ c.argument }, error)) << c.argument;
        EXPECT_EQ(error, c.error) << c.argument;
    }
}

TEST(LauncherUsage, SwitchesAndAutoRenderer)
{
    std::string error;
    // The later --renderer wins, and auto is stored as the empty string, so soft followed by auto
    // leaves "".
    const std::optional<CLauncherOptions> options
        = parseLauncherOptions({ "--version", "--renderer=soft", "--renderer=auto" }, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->version);
    EXPECT_EQ(options->renderer, "") << "auto is the default";
}

// Every option the parser takes has its own line, and that line says something.
TEST(LauncherUsage, EveryOptionHasAMeaning)
{
    // The first line is a header. Every later line must describe one option: two spaces, the name,
    // then its meaning.
    std::istringstream usage(launcherUsage());
    std::string line;
    std::getline(usage, line);
    EXPECT_TRUE(line.starts_with("usage: velnora")) << line;
    std::vector<std::string> names;
    while (std::getline(usage, line)) {
        ASSERT_TRUE(line.starts_with("  --")) << line;
        // The name runs from position 2 to the first '=' or space. For example, "  --frames=N ..."
        // yields "--frames".
        const size_t end = line.find_first_of("= ", 2);
        const std::string name = line.substr(2, end - 2);
        // The meaning starts at the first non-space after the first space past the name, and it
        // must be at least 12 characters long.
        const size_t meaning = line.find_first_not_of(' ', line.find(' ', 2));
        EXPECT_NE(meaning, std::string::npos) << line;
        EXPECT_GE(line.size() - meaning, 12u) << line;
        names.push_back(name);
        std::string error;
        // Options that take no value are passed bare; the rest get "=1". A parse may still refuse
        // the value 1, so only an "unknown" error fails the check. This proves the parser knows
        // every name the usage lists.
        const std::string argument = name == "--headless" || name == "--help" || name == "--version"
            ? name
            : name + "=1";
        parseLauncherOptions({ argument }, error);
        EXPECT_EQ(error.find("unknown"), std::string::npos) << name;
    }
    // The usage text must list each of these options.
    for (const char* expected : { "--game", "--headless", "--frames", "--input", "--dump-vars", "--log", "--save-dir",
             "--screenshot", "--renderer", "--help", "--version" })
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST(LauncherUsage, VersionNamesTheBuildDate)
{
    // The date is passed in, so the test checks where it lands. The text must be "velnora ", then
    // something, then " (built DATE)" and a newline. Because " (built" is found past the prefix
    // length, something, the version, must stand between the two.
    const std::string text = launcherVersion("2026-12-13");
    EXPECT_TRUE(text.starts_with("velnora ")) << text;
    EXPECT_NE(text.find(" (built 2026-12-13)\n"), std::string::npos) << text;
    EXPECT_GT(text.find(" (built"), std::string("velnora ").size()) << "a version number before the date";
}

} // namespace
} // namespace velnora
