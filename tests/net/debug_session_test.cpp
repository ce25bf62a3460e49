// What the debug server reads of a running engine: variables, the trace with
// the call stack, and POST /lua through the Lua seam.
#include "app/launcher/debug_session.h"
#include "engine/system_tags_channel.h"
#include "engine_harness.h"
#include "fs/file_factory.h"
#include "os/clock.h"
#include "os/network.h"
#include "os/shared_memory.h"
#include "host/console.h"
#include "net/server/server_socket.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velnora::test {
namespace {

// Every filter reports nothing, so only runForServer, which echoes its arguments, matters to the
// session.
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

// main.iet sets b before a, then calls sub.iet on its third line, which stops; after two frames
// the session reads the engine while it waits inside sub.iet.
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
    // Built with a default setup; no server is started here, only the reading methods are used
    // after attach.
    CDebugSession debugging(std::make_shared<CProcessCommunication>(ipc, "VelnoraUnusedChannel"), network, clock,
                            std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()), {});
    debugging.attach(game.engine(), game.engine().scriptPosition(), *services.lua, nullptr);

    const auto variables = debugging.variables();
    ASSERT_GE(variables.size(), 2u);
    // variables come back sorted even though the scenario defines b before a.
    EXPECT_TRUE(std::is_sorted(variables.begin(), variables.end()));
    EXPECT_EQ(debugging.variable("b"), "two");
    EXPECT_EQ(debugging.variable("undefined_name"), std::nullopt);
    // Asking for an unknown name must not create it in the engine's variables.
    EXPECT_EQ(game.engine().variables().find("undefined_name"), nullptr);

    const auto trace = debugging.trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].first, "sub.iet");
    EXPECT_EQ(trace[1], (std::pair<std::string, int32_t>("main.iet", 4)));
    EXPECT_EQ(debugging.runLua("x = 1", "game.f"), "called game.f after x = 1");
    EXPECT_EQ(debugging.memoryLayer(), "0\n0\n0\n");
}

class CTextConsole : public host::IConsole {
public:
    void write(std::string_view utf8) override { text += utf8; }
    std::string text;
};

// Builds game and save folders each holding web/index.html, an outside folder, a runtime base, and
// game/link pointing at outside, so root checks can meet a link that leaves the game folder.
struct CSessionRig {
    CTempDir dir;
    os::CInterProcess ipc;
    os::CNetwork network;
    os::CSystemClock clock;
    CTextConsole console;
    std::unique_ptr<CDebugSession> session;

    explicit CSessionRig(std::string listenAddress = {})
    {
        dir.write("game/web/index.html", "<p>");
        dir.write("save/web/index.html", "<p>");
        dir.write("outside/secret.txt", "secret");
        std::filesystem::create_directory(dir.path() / "runtime");
        std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "game/link");
        // console is declared before session, so the session, which holds its address, is
        // destroyed first.
        session = std::make_unique<CDebugSession>(
            std::make_shared<CProcessCommunication>(ipc, "VelnoraUnusedChannel"), network, clock,
            std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()),
            CDebugServerSetup { .listenAddress = std::move(listenAddress),
                                .gameFolder = dir.str() + "/game",
                                .saveFolder = dir.str() + "/save",
                                .console = &console,
                                .runtimeBase = dir.str() + "/runtime" });
    }
};

// Relative roots resolve under the game folder, with backslashes and an in_archive prefix
// accepted, and an absolute path inside the save folder, also reached as game/../save, passes.
// Anything leaving both folders, including through the link, and a colon alias are refused.
// startServer with a refused root leaves no server and says why on the console.
TEST(DebugSession, ServerRootsStayInsideTheGameAndSaveFolders)
{
    CSessionRig rig;
    const std::string base = rig.dir.str();
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { "web", true },
        { "web\\sub", true },
        { "in_archive/html", true },
        { base + "/save/web", true },
        { base + "/game/../save", true },
        { "/etc", false },
        { "/", false },
        { "..", false },
        { "../outside", false },
        { "in_archive/../../outside", false },
        { "link", false },
        { "link/deeper", false },
        { base + "/outside", false },
        { ":alias", false },
    };
    for (const auto& [root, accepted] : cases) {
        SCOPED_TRACE(root);
        EXPECT_EQ(rig.session->checkedRoot(root).has_value(), accepted);
    }
    rig.session->startServer(0, "/etc");
    EXPECT_EQ(rig.session->server(), nullptr);
    EXPECT_NE(rig.console.text.find("server_root /etc is outside the game and save folders"), std::string::npos)
        << rig.console.text;
}

TEST(DebugSession, TheTokenGoesToTheConsoleAndAPrivateFileOnly)
{
    CSessionRig rig;
    rig.session->startServer(0, "web");
    ASSERT_NE(rig.session->server(), nullptr);
    ASSERT_TRUE(rig.session->server()->isListening());
    // The token is 64 characters. Its file sits under runtimeBase/velnora, is named after the port
    // and holds the token and a line feed. Only the owner may read or write it, and the folder is
    // limited to the owner.
    const std::string token = rig.session->token();
    EXPECT_EQ(token.size(), 64u);
    const std::string file = rig.session->tokenFile();
    EXPECT_EQ(file, rig.dir.str() + "/runtime/velnora/debug-" + std::to_string(rig.session->server()->port()) + ".token");
    EXPECT_EQ(rig.dir.read("runtime/velnora/" + std::filesystem::path(file).filename().string()), token + "\n");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(rig.dir.path() / "runtime/velnora").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // said in the header line and in the page's address only, and nothing about the network on loopback
    size_t said = 0;
    // Counts every occurrence of the token in the console text, restarting one past each hit so
    // overlapping ones count too.
    for (size_t at = rig.console.text.find(token); at != std::string::npos; at = rig.console.text.find(token, at + 1))
        ++said;
    EXPECT_EQ(said, 2u);
    EXPECT_NE(rig.console.text.find("X-Velnora-Token: " + token), std::string::npos);
    EXPECT_NE(rig.console.text.find("velnora: debugger page http://127.0.0.1:"
                                    + std::to_string(rig.session->server()->port()) + "/velnora/#token=" + token + "\n"),
              std::string::npos)
        << rig.console.text;
    EXPECT_EQ(rig.console.text.find("network"), std::string::npos);
    // a new server gets a new token; the old file goes
    rig.session->startServer(0, "web");
    EXPECT_NE(rig.session->token(), token);
    // Port 0 may hand out the same port again, giving the same file name, so removal is only
    // checked when the name changed.
    if (rig.session->tokenFile() != file) {
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    const std::string last = rig.session->tokenFile();
    // Destroying the session removes the token file of the running server.
    rig.session.reset();
    EXPECT_FALSE(std::filesystem::exists(last));
}

TEST(DebugSession, ThePageAddressReachesTheListeningAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        { "", "http://127.0.0.1:8080/velnora/" },
        { "*", "http://127.0.0.1:8080/velnora/" },
        { "localhost", "http://127.0.0.1:8080/velnora/" },
        { "127.0.0.2", "http://127.0.0.2:8080/velnora/" },
        { "::1", "http://[::1]:8080/velnora/" },
        { "[::1]", "http://[::1]:8080/velnora/" },
        { "192.168.1.5", "http://192.168.1.5:8080/velnora/" },
    };
    for (const auto& [listen, address] : cases)
        EXPECT_EQ(CDebugSession::pageAddress(listen, 8080), address) << listen;
}

// With listen address *, the network warning is written at the first start only, not again when
// the server restarts; machines that cannot listen on every address skip the test.
TEST(DebugSession, ANetworkAddressIsAnnouncedOnce)
{
    CSessionRig rig("*");
    rig.session->startServer(0, "web");
    ASSERT_NE(rig.session->server(), nullptr);
    if (!rig.session->server()->isListening())
        GTEST_SKIP() << "cannot listen on every address here";
    rig.session->startServer(0, "web");
    const std::string warning = "the game's variables and files are readable from the network";
    const size_t first = rig.console.text.find(warning);
    EXPECT_NE(first, std::string::npos) << rig.console.text;
    EXPECT_EQ(rig.console.text.find(warning, first + 1), std::string::npos);
}

} // namespace
} // namespace velnora::test
