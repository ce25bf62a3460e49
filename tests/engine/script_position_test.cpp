// The script position as the Lua bridge and the debug server see it: the
// frames with their lines, the waits, and moving the current position.
#include "engine_harness.h"
#include "tag/script_position.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velnora::test {
namespace {

const FILES kGame = { { "main.iet", "[var name=a data=1]\n[call file=sub.iet]\n[var name=back data=1]\n" },
                      { "sub.iet", "[wait time=500]\n[var name=b data=1]\n[stop]\n" } };

TEST(ScriptPosition, FramesListTheCallerThenTheCurrentPositionWithTheirLines)
{
    CEngineHarness game(kGame);
    game.frames(1);
    IScriptPosition& position = game.engine().scriptPosition();
    const auto frames = position.frames();
    ASSERT_EQ(frames.size(), 2u) << game.log();
    EXPECT_EQ(frames[0].file, "main.iet");
    EXPECT_EQ(frames[0].line, 3) << "the caller goes on after its call";
    EXPECT_EQ(frames[1].file, "sub.iet");
    EXPECT_EQ(frames[1].line, 2);
    EXPECT_TRUE(position.waits().time) << "the wait tag holds the current position";
}

TEST(ScriptPosition, MovingChangesOnlyTheCurrentPosition)
{
    struct CCase {
        const char* what;
        std::optional<std::string> file;
        std::optional<int32_t> index;
        const char* fileAfter;
        int32_t indexAfter;
        int32_t lineAfter;
    };
    const CCase cases[] = {
        { "a file that does not load is left out", "missing.iet", 0, "sub.iet", 0, 1 },
        { "a negative index is the top", std::nullopt, -3, "sub.iet", 0, 1 },
        { "another file and index", "main.iet", 2, "main.iet", 2, 3 },
        { "an index past the end has no line", std::nullopt, 99, "sub.iet", 99, 0 },
    };
    for (const CCase& c : cases) {
        CEngineHarness game(kGame);
        game.frames(1);
        IScriptPosition& position = game.engine().scriptPosition();
        position.moveTo(c.file, c.index);
        const auto frames = position.frames();
        ASSERT_EQ(frames.size(), 2u) << c.what;
        EXPECT_EQ(frames[0].file, "main.iet") << c.what;
        EXPECT_EQ(frames[1].file, c.fileAfter) << c.what;
        EXPECT_EQ(frames[1].index, c.indexAfter) << c.what;
        EXPECT_EQ(frames[1].line, c.lineAfter) << c.what;
    }
}

} // namespace
} // namespace velnora::test
