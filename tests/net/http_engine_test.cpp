// The HTTP wait (status 8) inside an engine the test drives frame by frame.
#include "engine_harness.h"
#include "fs/file_factory.h"
#include "game_run.h"
#include "net/tags/velnora_http.h"
#include "os/clock.h"
#include "os/network.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velnora::test {
namespace {

// Each test gets its own test server, network, clock and HTTP service. start builds an engine
// whose only script is main.iet and registers the HTTP tags on the same http object that tests
// later block on.
class HttpEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << "python3 cannot start the test server";
    }
    std::unique_ptr<CEngineHarness> start(const std::string& script)
    {
        CEngineServices services;
        services.http = http;
        auto game = std::make_unique<CEngineHarness>(FILES { { "main.iet", script } }, std::string(), services);
        registerHttpTags(game->engine(), http);
        return game;
    }

    CTestServer server;
    os::CNetwork network;
    os::CSystemClock clock;
    // The same instance goes into the engine services and to registerHttpTags, so waitForResult in
    // a test waits on the request the engine itself polls.
    std::shared_ptr<CVelnoraHttp> http = std::make_shared<CVelnoraHttp>(
        network, clock, std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()));
};

TEST_F(HttpEngine, CancelLeavesTheVariablesAndResumesTheScenario)
{
    auto game = start("[var name=code data=old]\n[httpget url=\"" + server.url("/silent")
                      + "\" varname_code=code varname_data=data]\n[var name=after data=1]\n[stop]\n");
    // After five frames the /silent request still has no answer, so the engine must still be in
    // the HTTP wait.
    game->frames(5);
    EXPECT_EQ(game->engine().status(), STATUS_HTTP);
    EXPECT_EQ(game->var("s.http.cancel"), "0");
    game->engine().variables().setInt("s.http.cancel", 1);
    // Setting s.http.cancel ends the wait within two frames without writing either variable: code
    // keeps its earlier value, data is never created, and the script goes on to the next tag.
    game->frames(2);
    EXPECT_NE(game->engine().status(), STATUS_HTTP);
    EXPECT_EQ(game->var("code"), "old");
    EXPECT_FALSE(game->has("data"));
    EXPECT_EQ(game->var("after"), "1");
}

TEST_F(HttpEngine, TheResultLandsInTheFrameAfterTheTagWhateverTheServersSpeed)
{
    auto game = start("[httpget url=\"" + server.url("/hello") + "\" varname_code=code varname_data=data]\n"
                      "[var name=after data=1]\n[stop]\n");
    game->frames(1); // the tag runs, status 8
    ASSERT_EQ(game->engine().status(), STATUS_HTTP);
    // Blocking until the result exists takes the server's timing out of the test, so the next
    // frame's poll has something to deliver.
    http->waitForResult(10000);
    game->frames(1); // the poll delivers
    EXPECT_EQ(game->var("code"), "200");
    EXPECT_EQ(game->var("data"), "hello");
    EXPECT_FALSE(game->has("after"));
    game->frames(2); // the next poll ends the wait, the frame after runs on
    EXPECT_EQ(game->var("after"), "1");
}

TEST_F(HttpEngine, ABodyGoesToAFileWithItsFolders)
{
    auto game = start("[httpget url=\"" + server.url("/big?n=300000")
                      + "\" filename=\"down/x/big.txt\" varname_code=code varname_data=data]\n[stop]\n");
    game->frames(1);
    http->waitForResult(10000);
    game->frames(2);
    EXPECT_EQ(game->var("code"), "200");
    // With filename set, data is left empty and the body goes only to the file. The missing
    // folders down/x are created, and the path is read back relative to the process's working
    // folder.
    EXPECT_EQ(game->var("data"), "");
    std::ifstream file("down/x/big.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), std::string(300000, 'x'));
}

} // namespace
} // namespace velnora::test
