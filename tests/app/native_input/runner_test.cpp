// The dialog and ime tags through the headless runner, as a player's input
// file drives them: the session routes the window's events to them first
// and draws them over the picture.
#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velnora::test {
namespace {

// exitCode stays -1 when the options do not parse; dump holds the text of the vars file.
struct CRun {
    int exitCode = -1;
    std::string dump;
    std::string errors;
};

CRun runGame(const std::string& script, const std::string& input, int frames)
{
    CTempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    dir.write("game/main.iet", script);
    dir.write("input.txt", input);
    // The screenshot on the last frame, frames - 1, makes the run also produce a picture at its
    // end.
    const std::vector<std::string> arguments = { "--headless", "--game=" + dir.str() + "/game",
        "--dump-vars=" + dir.str() + "/vars.txt", "--save-dir=" + dir.str() + "/save",
        "--input=" + dir.str() + "/input.txt", "--frames=" + std::to_string(frames),
        "--screenshot=" + std::to_string(frames - 1) + ":" + dir.str() + "/shot.png" };
    std::string error;
    std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
    // On a parse failure only errors is filled and the runner never starts.
    CRun run;
    if (!options) {
        run.errors = error;
        return run;
    }
    std::ostringstream errors;
    CHeadlessRunner runner(*options, errors);
    run.exitCode = runner.run();
    run.errors = errors.str();
    run.dump = dir.read("vars.txt");
    return run;
}

bool dumps(const CRun& run, const std::string& name, const std::string& value)
{
    // Matches a "name": "value" pair as a substring of the dumped variables.
    return run.dump.find("\"" + name + "\": \"" + value + "\"") != std::string::npos;
}

TEST(HeadlessRunner, InputDialogTypedAndAnswered)
{
    // Enter at frame 10 is within the guard; the one 600 ms after opening answers.
    const CRun run
        = runGame("[dialog title=入力 message=\"\" varname=r textfield=name]\n[var name=after data=1]\n[stop]\n",
            "5 text 花子\n6 compose 1 さん\n10 key 13\n20 text さん\n36 key 13\n", 60);
    // Enter at frame 10 is inside the guard; the composition at frame 6 shows but only the text at
    // frame 20 commits "さん", and Enter at frame 36 answers.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(dumps(run, "r", "1")) << run.dump;
    EXPECT_TRUE(dumps(run, "name", "花子さん")) << run.dump;
    EXPECT_TRUE(dumps(run, "after", "1")) << run.dump;
}

TEST(HeadlessRunner, DialogStillOpenAndImeText)
{
    // Escape at frame 10 does not close the dialog, so the script never reaches after and its name
    // is absent from the dump.
    const CRun open = runGame("[dialog message=m varname=r]\n[var name=after data=1]\n", "10 key 27\n", 30);
    ASSERT_EQ(open.exitCode, 0) << open.errors;
    EXPECT_EQ(open.dump.find("\"after\""), std::string::npos) << open.dump;

    const CRun ime
        = runGame("[ime varname=v]\n[var name=after data=1]\n[stop]\n", "2 text abc\n3 key 8\n4 key 13\n", 10);
    ASSERT_EQ(ime.exitCode, 0) << ime.errors;
    // Backspace at frame 3 drops c, and Enter at frame 4 already finishes the ime tag.
    EXPECT_TRUE(dumps(ime, "v", "ab")) << ime.dump;
    EXPECT_TRUE(dumps(ime, "after", "1")) << ime.dump;
}

} // namespace
} // namespace velnora::test
