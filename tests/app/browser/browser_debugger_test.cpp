// The browser debugger as an author sees it: a headless --realtime game with
// --debug-server, its page opened in Chromium (headless, driven through the
// DevTools protocol), showing a variable, a layer, the current line and the
// answer to a line of Lua typed into its console; a breakpoint and a pause
// clicked on the page reach the game.
#include "devtools_pipe.h"
#include "support/game_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnora::test {
namespace {

using JSON = nlohmann::json;

int freePort()
{
    std::mt19937 random(static_cast<unsigned>(getpid()) * 7919u);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = 20000 + static_cast<int>(random() % 20000);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (free)
            return port;
    }
    return 0;
}

// build/velnora as a child process, ended when the object goes.
class CGameProcess {
public:
    CGameProcess(const std::vector<std::string>& arguments, const std::string& runtime, const std::string& output)
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        const std::string program = std::string(VELNORA_BINARY_ROOT) + "/velnora";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~CGameProcess()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

private:
    pid_t m_pid = -1;
};

// Evaluates `expression` in the page; its value, or null.
JSON evaluate(CDevToolsPipe& browser, const std::string& session, const std::string& expression)
{
    const std::optional<JSON> result = browser.call(
        "Runtime.evaluate", { { "expression", expression }, { "returnByValue", true }, { "awaitPromise", true } },
        session);
    if (!result || !result->contains("result") || !(*result)["result"].contains("value"))
        return nullptr;
    return (*result)["result"]["value"];
}

// Polls `expression` until it is true (at most `seconds`).
bool waitFor(CDevToolsPipe& browser, const std::string& session, const std::string& expression, int seconds = 20)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (evaluate(browser, session, "!!(" + expression + ")") == JSON(true))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string decodeBase64(const std::string& text)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value = c >= 'A' && c <= 'Z' ? c - 'A'
            : c >= 'a' && c <= 'z'       ? c - 'a' + 26
            : c >= '0' && c <= '9'       ? c - '0' + 52
            : c == '+'                   ? 62
            : c == '/'                   ? 63
                                         : -1;
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return out;
}

TEST(BrowserDebugger, ThePageShowsTheRunningGame)
{
    const std::string chromium = CDevToolsPipe::findBrowser();
    if (chromium.empty())
        GTEST_SKIP() << "skipped: no Chromium found (install the Debian package chromium, or set VELNORA_CHROMIUM)";
    const int port = freePort();
    ASSERT_NE(port, 0);
    CTempDir folder;
    folder.write("game/system.ini", systemIni(1, 3));
    folder.write("game/main.iet", "[var name=g.greeting data=hello]\n"
                                  "[lyc id=backdrop width=320 height=240 color=304060]\n"
                                  "[flip]\n"
                                  "[wait time=600000]\n");
    CGameProcess game({ "--headless", "--realtime", "--frames=3600", "--debug-server=" + std::to_string(port),
                        "--game=" + folder.str() + "/game" },
                      folder.str(), folder.str() + "/game-output.txt");

    CDevToolsPipe browser(chromium, folder.str() + "/profile");
    ASSERT_TRUE(browser.running());
    const std::optional<JSON> target
        = browser.call("Target.createTarget", { { "url", "http://127.0.0.1:" + std::to_string(port) + "/velnora/" } });
    ASSERT_TRUE(target) << "the browser did not answer";
    const std::optional<JSON> attached
        = browser.call("Target.attachToTarget", { { "targetId", (*target)["targetId"] }, { "flatten", true } });
    ASSERT_TRUE(attached);
    const std::string session = (*attached)["sessionId"];
    // the game may still be starting: load the page again until it is there
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (evaluate(browser, session, "!!document.getElementById('vars')") != JSON(true)
           && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)browser.call("Page.reload", JSON::object(), session);
    }

    EXPECT_TRUE(waitFor(browser, session,
                        "[...document.querySelectorAll('#vars tr')].some(r => r.cells[0].textContent === 'g.greeting'"
                        " && r.cells[1].textContent === 'hello')"))
        << "the variable and its value";
    EXPECT_TRUE(waitFor(browser, session,
                        "[...document.querySelectorAll('#layers tbody tr')].some(r => r.cells[0].textContent === "
                        "'backdrop')"))
        << "the layer's path";
    EXPECT_TRUE(waitFor(browser, session,
                        "document.getElementById('position').textContent === 'main.iet:4' && "
                        "document.querySelector('#source .current .src-text').textContent === '[wait time=600000]'"))
        << "the current line: " << evaluate(browser, session, "document.getElementById('position').textContent");

    // a breakpoint set by clicking a line number, and the pause button: both go through the game
    (void)evaluate(browser, session, "document.querySelectorAll('#source .src-no')[2].click()");
    EXPECT_TRUE(waitFor(browser, session, "document.querySelectorAll('#source .src-line')[2].classList.contains('break')"))
        << "the breakpoint on line 3";
    (void)evaluate(browser, session, "document.getElementById('pause').click()");
    EXPECT_TRUE(waitFor(browser, session, "document.getElementById('status').textContent === 'paused'"));

    // a line typed into the console and Enter
    ASSERT_TRUE(waitFor(browser, session, "document.getElementById('lua-line')"));
    (void)evaluate(browser, session, "document.getElementById('lua-line').focus()");
    ASSERT_TRUE(browser.call("Input.insertText", { { "text", "6 * 7" } }, session));
    for (const char* type : { "keyDown", "keyUp" })
        (void)browser.call("Input.dispatchKeyEvent",
                           { { "type", type }, { "key", "Enter" }, { "code", "Enter" }, { "windowsVirtualKeyCode", 13 },
                             { "text", std::string(type) == "keyDown" ? "\r" : "" } },
                           session);
    EXPECT_TRUE(waitFor(browser, session,
                        "[...document.querySelectorAll('#lua-out .out')].some(d => d.textContent === '42')"))
        << "the console's answer: " << evaluate(browser, session, "document.getElementById('lua-out').textContent");

    if (const char* file = std::getenv("VELNORA_BROWSER_SCREENSHOT")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        if (const std::optional<JSON> shot = browser.call("Page.captureScreenshot", { { "format", "png" } }, session))
            std::ofstream(file, std::ios::binary) << decodeBase64((*shot)["data"].get<std::string>());
    }
}

} // namespace
} // namespace velnora::test
