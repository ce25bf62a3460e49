// What the debug server reads of a running engine: variables, the trace with
// the call stack, and POST /lua through the Lua seam.
#include "app/launcher/debug_session.h"
#include "engine/system_tags_channel.h"
#include "engine_harness.h"
#include "fs/file_factory.h"
#include "os/clock.h"
#include "os/network.h"
#include "os/shared_memory.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

class CFakeLua : public IEngineLua {
public:
    std::optional<std::string> runSection(const std::string&) override { return std::nullopt; }
    std::optional<CLuaResult> tagFilter(const CScriptBlock&) override { return std::nullopt; }
    std::optional<CLuaResult> eventFilter(const CScriptBlock&) override { return std::nullopt; }
    std::optional<CLuaResult> logFilter(const std::string&) override { return std::nullopt; }
    CLuaResult callHandler(const std::string&) override { return {}; }
    std::string runForServer(const std::string& code, const std::string& function) override
    {
        return "called " + function + " after " + code;
    }
};

TEST(DebugSession, ReadsTheEngineAndRunsLuaThroughTheBridge)
{
    CEngineServices services;
    services.lua = std::make_shared<CFakeLua>();
    CEngineHarness game({ { "main.iet", "[var name=b data=two]\n[var name=a data=1]\n[call file=sub.iet]\n[var name=back data=1]\n" },
                          { "sub.iet", "[stop]\n" } },
                        {}, services);
    game.frames(2);
    os::CInterProcess ipc;
    os::CNetwork network;
    os::CSystemClock clock;
    CDebugSession debugging(std::make_shared<CProcessCommunication>(ipc, "VelnoraUnusedChannel"), network, clock,
                            std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()), "");
    debugging.attach(game.engine(), nullptr);

    const auto variables = debugging.variables();
    ASSERT_GE(variables.size(), 2u);
    EXPECT_TRUE(std::is_sorted(variables.begin(), variables.end()));
    EXPECT_EQ(debugging.variable("b"), "two");
    EXPECT_EQ(debugging.variable("undefined_name"), std::nullopt);
    EXPECT_EQ(game.engine().variables().find("undefined_name"), nullptr);

    const auto trace = debugging.trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].first, "sub.iet");
    EXPECT_EQ(trace[1], (std::pair<std::string, int32_t>("main.iet", 4)));
    EXPECT_EQ(debugging.runLua("x = 1", "game.f"), "called game.f after x = 1");
    EXPECT_EQ(debugging.memoryLayer(), "0\n0\n0\n");
}

} // namespace
} // namespace velnora::test
