// The browser debugger as an author sees it: a headless --realtime game with
// --debug-server, its page opened in Chromium (headless, driven through the
// DevTools protocol), showing a variable, a layer, the current line and the
// answer to a line of Lua typed into its console; a breakpoint and a pause
// clicked on the page reach the game. The token comes in the address's
// fragment, as the console shows it; without it the page only reads.
#include "devtools_pipe.h"
#include "support/game_run.h"
#include "support/local_port.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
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

// A game with a variable, a layer and a long wait under --debug-server on a
// free port, and a headless Chromium to open its page in.
class BrowserDebugger : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string chromium = CDevToolsPipe::findBrowser();
        if (chromium.empty())
            GTEST_SKIP() << "skipped: no Chromium found (install the Debian package chromium, or set VELNORA_CHROMIUM)";
        m_port = freeLoopbackPort();
        ASSERT_NE(m_port, 0);
        m_folder.write("game/system.ini", systemIni(1, 3));
        m_folder.write("game/main.iet", "[var name=g.greeting data=hello]\n"
                                        "[lyc id=backdrop width=320 height=240 color=304060]\n"
                                        "[flip]\n"
                                        "[wait time=600000]\n");
        m_game.emplace(std::vector<std::string> { "--headless", "--realtime", "--frames=3600",
                                                  "--debug-server=" + std::to_string(m_port),
                                                  "--game=" + m_folder.str() + "/game" },
                       m_folder.str(), m_folder.str() + "/game-output.txt");
        m_browser = std::make_unique<CDevToolsPipe>(chromium, m_folder.str() + "/profile");
        ASSERT_TRUE(m_browser->running());
    }

    // The token the game wrote to its file, once it is there ("" if it never is).
    std::string tokenFromFile()
    {
        const std::string file = m_folder.str() + "/velnora/debug-" + std::to_string(m_port) + ".token";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            std::string token;
            std::ifstream(file) >> token;
            if (!token.empty())
                return token;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Opens the page at /velnora/ plus `suffix`; false if the browser did not.
    bool open(const std::string& suffix)
    {
        const std::optional<JSON> target = m_browser->call(
            "Target.createTarget", { { "url", "http://127.0.0.1:" + std::to_string(m_port) + "/velnora/" + suffix } });
        if (!target)
            return false;
        const std::optional<JSON> attached
            = m_browser->call("Target.attachToTarget", { { "targetId", (*target)["targetId"] }, { "flatten", true } });
        if (!attached)
            return false;
        m_session = (*attached)["sessionId"];
        // the game may still be starting: load the page again until it is there
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (eval("!!document.getElementById('vars')") != JSON(true) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            (void)m_browser->call("Page.reload", JSON::object(), m_session);
        }
        return true;
    }

    JSON eval(const std::string& expression) { return evaluate(*m_browser, m_session, expression); }
    bool until(const std::string& expression) { return waitFor(*m_browser, m_session, expression); }

    // A line typed into the Lua console and Enter.
    void typeLua(const std::string& line)
    {
        ASSERT_TRUE(until("document.getElementById('lua-line')"));
        (void)eval("document.getElementById('lua-line').focus()");
        ASSERT_TRUE(m_browser->call("Input.insertText", { { "text", line } }, m_session));
        for (const char* type : { "keyDown", "keyUp" })
            (void)m_browser->call("Input.dispatchKeyEvent",
                                  { { "type", type }, { "key", "Enter" }, { "code", "Enter" },
                                    { "windowsVirtualKeyCode", 13 },
                                    { "text", std::string(type) == "keyDown" ? "\r" : "" } },
                                  m_session);
    }

    bool showsGreeting()
    {
        return until("[...document.querySelectorAll('#vars tr')].some(r => r.cells[0].textContent === 'g.greeting'"
                     " && r.cells[1].textContent === 'hello')");
    }

    int m_port = 0;
    CTempDir m_folder;
    std::optional<CGameProcess> m_game;
    std::unique_ptr<CDevToolsPipe> m_browser;
    std::string m_session;
};

TEST_F(BrowserDebugger, ThePageShowsTheRunningGame)
{
    const std::string token = tokenFromFile();
    ASSERT_EQ(token.size(), 64u) << "the token file";
    ASSERT_TRUE(open("#token=" + token)) << "the browser did not answer";

    EXPECT_TRUE(showsGreeting()) << "the variable and its value";
    EXPECT_TRUE(until("[...document.querySelectorAll('#layers tbody tr')].some(r => r.cells[0].textContent === "
                      "'backdrop')"))
        << "the layer's path";
    EXPECT_TRUE(until("document.getElementById('position').textContent === 'main.iet:4' && "
                      "document.querySelector('#source .current .src-text').textContent === '[wait time=600000]'"))
        << "the current line: " << eval("document.getElementById('position').textContent");
    // the token left the address bar but not the tab, and nobody asks for it
    EXPECT_EQ(eval("location.href"), "http://127.0.0.1:" + std::to_string(m_port) + "/velnora/");
    EXPECT_EQ(eval("sessionStorage.getItem('velnora.token')"), token);
    EXPECT_EQ(eval("document.getElementById('token-ask').hidden"), JSON(true));

    // a breakpoint set by clicking a line number, and the pause button: both go through the game
    (void)eval("document.querySelectorAll('#source .src-no')[2].click()");
    EXPECT_TRUE(until("document.querySelectorAll('#source .src-line')[2].classList.contains('break')"))
        << "the breakpoint on line 3";
    (void)eval("document.getElementById('pause').click()");
    EXPECT_TRUE(until("document.getElementById('status').textContent === 'paused'"));

    typeLua("6 * 7");
    EXPECT_TRUE(until("[...document.querySelectorAll('#lua-out .out')].some(d => d.textContent === '42')"))
        << "the console's answer: " << eval("document.getElementById('lua-out').textContent");

    if (const char* file = std::getenv("VELNORA_BROWSER_SCREENSHOT")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        if (const std::optional<JSON> shot = m_browser->call("Page.captureScreenshot", { { "format", "png" } }, m_session))
            std::ofstream(file, std::ios::binary) << decodeBase64((*shot)["data"].get<std::string>());
    }
}

TEST_F(BrowserDebugger, WithoutTheTokenThePageOnlyReads)
{
    ASSERT_TRUE(open("")) << "the browser did not answer";
    EXPECT_TRUE(showsGreeting()) << "the variable and its value";
    EXPECT_TRUE(until("!document.getElementById('token-ask').hidden")) << "the page asks for the token";

    typeLua("g_ran = 6 * 7");
    EXPECT_TRUE(until("document.querySelector('#lua-out .err')?.textContent.includes('needs the token')"))
        << eval("document.getElementById('lua-out').textContent");
    // a wrong token pasted in: the game refuses it, and the page asks again
    (void)eval("const f = document.querySelector('#token-ask form'); f.querySelector('input').value = '00';"
               " f.requestSubmit()");
    EXPECT_EQ(eval("document.getElementById('token-ask').hidden"), JSON(true));
    (void)eval("document.getElementById('lua-form').requestSubmit()");
    EXPECT_TRUE(until("document.getElementById('token-why').textContent.includes('refused')"))
        << eval("document.getElementById('lua-out').textContent");
    EXPECT_EQ(eval("document.getElementById('token-ask').hidden"), JSON(false));
    EXPECT_EQ(eval("sessionStorage.getItem('velnora.token')"), nullptr);
    EXPECT_EQ(eval("document.querySelectorAll('#lua-out .out').length"), JSON(0)) << "no Lua ran";
}

} // namespace
} // namespace velnora::test
