// The debug server and the debugger channel of whole games.
#include "game_run.h"
#include "support/debugger_end.h"
#include "support/local_port.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velnora::test {
namespace {

// Reads the command's standard output to the end in 4096-byte chunks; returns "" if popen fails,
// and the exit status from pclose is not used.
std::string shell(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

TEST(DebugGame, CurlReachesTheServerOfARealtimeHeadlessRun)
{
    if (std::system("curl --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    // A port of 0 is treated as no port found.
    const int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    // the token file goes to this run's own runtime folder
    CTempDir runtime;
    // The variable is set for this test's scope only, so the token file the run writes lands in
    // the temporary folder named by tokenFile.
    const CScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.str());
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string tokenFile = runtime.str() + "/velnora/debug-" + std::to_string(port) + ".token";
    // -d sends the Lua as the body of a POST.
    const std::string post = "curl -s -m 2 -d \"function f(o) o:setHttpResponse('pong') end\" ";
    // retries until the game has started its server, then reads what it shows
    std::future<std::string> answers = std::async(std::launch::async, [&] {
        const std::string loop = "for i in $(seq 200); do curl -s -m 2 " + url
            + "/var/greeting && break; sleep 0.02; done; echo; curl -s -m 2 " + url + "/trace; curl -s -m 2 " + url
            + "/page.css; echo; " + post + url + "/lua/f; echo; " + post + "-H \"X-Velnora-Token: $(cat " + tokenFile
            + ")\" -H 'Origin: http://attacker.example' " + url + "/lua/f; echo; " + post
            + "-H \"X-Velnora-Token: $(cat " + tokenFile + ")\" " + url + "/lua/f";
        return shell(loop);
    });
    // The game starts its server with server_root web, and the 3000 ms wait under --realtime keeps
    // it up while the requests arrive.
    const CGameRun run = runGame({ .files = { { "main.iet", "[var name=greeting data=hello]\n[debug server="
                                                                + std::to_string(port)
                                                                + " server_root=web]\n[wait time=3000]\n[exit]\n" },
                                              { "web/page.css", "p{color:red}" } },
                                   .frames = 240,
                                   .extraArguments = { "--realtime" } });
    const std::string answered = answers.get();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The echo commands put newlines between answers; 403 Forbidden twice shows both the missing
    // token and the foreign Origin are refused.
    EXPECT_EQ(answered, "hello\nmain.iet(4): \np{color:red}\n403 Forbidden\n403 Forbidden\npong");
    // the run took its token file with it
    EXPECT_FALSE(std::filesystem::exists(tokenFile));
}

// --debug-server keeps its port when the game's debug tag names another,
// and the browser debugger's controls hold the scenario while frames go on.
TEST(DebugGame, TheLauncherPortStaysAndTheScenarioPausesAndGoesOn)
{
    if (std::system("curl --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is not installed";
    const int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    CTempDir runtime;
    const CScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.str());
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string token = "-H \"X-Velnora-Token: $(cat " + runtime.str() + "/velnora/debug-"
        + std::to_string(port) + ".token)\" ";
    // one line each: the count, paused; the count a while later; after going on, the count again
    std::future<std::string> answers = std::async(std::launch::async, [&] {
        const std::string get = "curl -s -m 2 " + url;
        // Waits until started is 1, pauses, reads n, reads it again 0.5 s later along with the
        // state, continues, then reads n once more after 0.5 s.
        const std::string script = "for i in $(seq 200); do " + get + "/var/started | grep -q 1 && break; sleep 0.02; done; "
            + "curl -s -m 2 -X POST " + token + url + "/velnora/api/pause > /dev/null; sleep 0.2; "
            + get + "/var/n; echo; sleep 0.5; " + get + "/var/n; echo; " + get + "/velnora/api/state; echo; "
            + "curl -s -m 2 -X POST " + token + url + "/velnora/api/continue > /dev/null; sleep 0.5; " + get
            + "/var/n; echo";
        return shell(script);
    });
    // The tag names 30000, or 30001 when the free port happens to be 30000, so the tag's port
    // always differs from the launcher's.
    const CGameRun run = runGame({ .files = { { "main.iet", "[var name=n data=0]\n[debug server="
                                                                + std::to_string(port == 30000 ? 30001 : 30000)
                                                                + "]\n[var name=started data=1]\n*loop\n"
                                                                  "[var name=n data=\"$n + 1\"]\n[wait time=20]\n"
                                                                  "[jump label=loop]\n" } },
                                   .frames = 240,
                                   .extraArguments = { "--realtime", "--debug-server=" + std::to_string(port) } });
    const std::string answered = answers.get();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::istringstream lines(answered);
    std::string paused;
    std::string later;
    std::string state;
    std::string resumed;
    std::getline(lines, paused);
    std::getline(lines, later);
    std::getline(lines, state);
    std::getline(lines, resumed);
    ASSERT_FALSE(paused.empty()) << answered;
    // Equal counts 0.5 s apart show the loop with its 20 ms waits did not run while paused.
    EXPECT_EQ(later, paused) << "no block runs while paused";
    EXPECT_NE(state.find("\"paused\":true"), std::string::npos) << state;
    EXPECT_GT(std::atoi(resumed.c_str()), std::atoi(later.c_str())) << "going on runs the loop again";
}

TEST(DebugGame, ADebuggerProcessReceivesTheLogAndExit)
{
    // The channel must be open before the game starts, since the game connects to debugger.base.
    CDebuggerEnd debugger("VelnoraNetTest", 65536);
    ASSERT_TRUE(debugger.isOpen());
    CTempDir dir;
    dir.write("game/system.ini", systemIni(0, 3));
    dir.write("game/main.iet", "[debug mode=2 level=3]\n[debugprint level=1 data=\"漢字 line\"]\n[exit]\n");
    const std::string command = std::string(VELNORA_BINARY_ROOT) + "/velnora --headless --frames=30 --game="
        + dir.str() + "/game --debug-channel=" + debugger.base;
    // 2>&1 puts the game's errors into the returned text as well.
    std::future<std::string> game = std::async(std::launch::async, [&] { return shell(command + " 2>&1"); });
    // the debugger's side: read each message, then answer it
    std::vector<std::string> messages;
    // The loop keeps going while the game runs or a request is still signalled, so messages sent
    // just before exit are not dropped.
    while (game.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || debugger.request->tryWait()) {
        if (!debugger.request->wait(50))
            continue;
        const std::optional<std::string> message = debugger.message();
        ASSERT_TRUE(message);
        messages.push_back(*message);
        // set answers each message, after which the game can send the next one.
        debugger.reply->set();
    }
    game.get();
    ASSERT_FALSE(messages.empty());
    std::string log;
    for (const std::string& message : messages)
        log += message;
    EXPECT_NE(log.find("main.iet(2): 漢字 line\n"), std::string::npos) << log;
    // The length 5 keeps the trailing NUL in the expected text, which conversion from the literal
    // alone would drop.
    EXPECT_EQ(messages.back(), std::string("EXIT\0", 5));
}

} // namespace
} // namespace velnora::test
