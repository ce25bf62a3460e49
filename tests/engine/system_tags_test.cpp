// The system tags from scenario scripts: engine settings, requests, the
// window, the cursor, the log, the debugger channel and native calls.
#include "engine/engine_parts.h"
#include "engine/system_tags.h"
#include "engine/system_tags_channel.h"
#include "engine_harness.h"
#include "host/console.h"
#include "os/shared_memory.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_window.h"
#include "support/debugger_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unistd.h>

namespace velnora::test {
namespace {

// Every script ends with this tag so that its run stops.
const std::string kExit = "[exit]\n";

// Runs `script` as main.iet to its end.
struct CRun {
    // Builds a harness whose only file is main.iet. Host, scripted input and services are
    // forwarded and default to empty.
    explicit CRun(
        const std::string& script, CSystemHost host = {}, std::string input = {}, CEngineServices services = {})
        : game(FILES { { "main.iet", script } }, std::move(input), std::move(services), std::move(host))
    {
    }
    CEngineHarness game;
    // Exposes the engine's internal state through CEngineParts, so checks can read settings that
    // no script variable shows.
    CEngineState& state() { return CEngineParts::state(game.engine()); }
};

TEST(SystemTags, SettingsTags)
{
    // Each case pairs a script with a check that runs on the engine state after the script has
    // finished.
    struct CCase {
        const char* script;
        std::function<void(CEngineState&)> check;
    };
    const std::vector<CCase> cases = {
        { "[rclick]",
            [](CEngineState& s) {
                EXPECT_TRUE(s.rightClick.allowed);
                EXPECT_EQ(s.rightClick.file, "rclick.iet");
            } },
        { "[rclick]\n[rclick allow=0 file=menu.iet]",
            [](CEngineState& s) {
                // The second rclick tag overrides both the flag and the file set by the first.
                EXPECT_FALSE(s.rightClick.allowed);
                EXPECT_EQ(s.rightClick.file, "menu.iet");
            } },
        { "[skip allow=0]", [](CEngineState& s) { EXPECT_FALSE(s.skip.enabled); } },
        { "[skip allow=0]\n[skip unread=1]",
            [](CEngineState& s) {
                // A skip tag that has no allow attribute switches skip back on after allow=0.
                EXPECT_TRUE(s.skip.enabled);
                EXPECT_TRUE(s.skip.unread);
            } },
        { "[skip unread=1]\n[skip unread=0]", [](CEngineState& s) { EXPECT_FALSE(s.skip.unread); } },
        { "[hide window=\"a,b\"]",
            [](CEngineState& s) {
                // A quoted comma list is split into separate layer names.
                EXPECT_TRUE(s.hide.allowed);
                EXPECT_EQ(s.hide.layers, (std::vector<std::string> { "a", "b" }));
            } },
        { "[hide window=a]\n[hide allow=0]",
            [](CEngineState& s) {
                // allow=0 turns hiding off but leaves the earlier layer list unchanged.
                EXPECT_FALSE(s.hide.allowed);
                EXPECT_EQ(s.hide.layers, std::vector<std::string> { "a" });
            } },
        { "[avoid file=pause.png windowbutton=2]",
            [](CEngineState& s) {
                EXPECT_EQ(s.avoid.image, "pause.png");
                EXPECT_EQ(s.avoid.windowButton, 2);
            } },
        { "[automode layer=ind stopbyclick=0 stopbystop=0 syncse=\"v1,v2\"]",
            [](CEngineState& s) {
                EXPECT_TRUE(s.autoMode.allowed);
                // The layer attribute is stored as the indicator under the empty key.
                EXPECT_EQ(s.autoMode.indicators.at(""), "ind");
                EXPECT_FALSE(s.autoMode.stopByClick);
                EXPECT_FALSE(s.autoMode.stopByStop);
                EXPECT_EQ(s.autoMode.voices, (std::vector<std::string> { "v1", "v2" }));
            } },
        { "[automode layer=ind syncse=v1]\n[automode syncse=\"\"]",
            [](CEngineState& s) {
                // A later automode tag with no layer removes that indicator, and an empty syncse
                // clears the voice list.
                EXPECT_EQ(s.autoMode.indicators.count(""), 0u);
                EXPECT_TRUE(s.autoMode.voices.empty());
            } },
        { "[automode]\n[exec command=automode]\n[automode allow=0]",
            [](CEngineState& s) {
                // Disallowing automatic mode also turns it off after exec switched it on.
                EXPECT_FALSE(s.autoMode.allowed);
                EXPECT_FALSE(s.autoMode.on);
            } },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.script);
        CRun run(std::string(c.script) + "\n" + kExit);
        // Three frames are enough for each of these short scripts to reach [exit].
        run.game.frames(3);
        c.check(run.state());
    }
}

TEST(SystemTags, ExecSkipTogglesWithoutModeAndSetsWithIt)
{
    // Unread blocks would stop command skip at once.
    CRun run("[skip unread=1]\n[exec command=skip]\n[var name=a data=$s.status.commandskip]\n[exec command=skip]\n"
             "[var name=b data=$s.status.commandskip]\n[exec command=skip mode=1]\n[exec command=skip mode=1]\n"
             "[var name=c data=$s.status.commandskip]\n[exec command=automode mode=0]\n[exec command=automode]\n"
             "[var name=d data=$s.status.automode]\n"
        + kExit);
    run.game.frames(3);
    // Without mode, each exec skip flips command skip: the first turns it on, giving a=1.
    EXPECT_EQ(run.game.var("a"), "1");
    // The second exec skip turns it back off, giving b=0.
    EXPECT_EQ(run.game.var("b"), "0");
    // With mode=1, skip is set rather than flipped, so issuing it twice still leaves it on.
    EXPECT_EQ(run.game.var("c"), "1");
    // The script never issued [automode], but exec after mode=0 still turns automatic mode on.
    EXPECT_EQ(run.game.var("d"), "1") << "forced even though automatic mode is not allowed";
}

TEST(SystemTags, ExecRightClickRequestEntersTheRoutineAtTheNextWait)
{
    CEngineHarness game(FILES { { "main.iet", "[exec command=rclick]\n[var name=after data=1]\n@\n" + kExit },
        { "rclick.iet", "[var name=inside data=1]\n[stop]\n" } });
    // One frame only raises the request flag. The rclick routine is entered later, when the script
    // reaches its @ wait.
    game.frames(1);
    EXPECT_TRUE(CEngineParts::state(game.engine()).requests.rclick);
    EXPECT_FALSE(game.has("after")) << "the interpreter yields for one frame";
    game.frames(4);
    EXPECT_EQ(game.var("after"), "1");
    EXPECT_EQ(game.var("inside"), "1");
    // rclick.iet ends in [stop] while still inside the routine, so right-click mode is still
    // active.
    EXPECT_TRUE(CEngineParts::state(game.engine()).rightClick.mode);
}

TEST(SystemTags, ExecWindowCommands)
{
    // An unknown command between the valid ones does not stop either window change from taking
    // effect.
    CRun run("[exec command=fullscreen]\n[exec command=minimize]\n[exec command=unknown]\n" + kExit);
    run.game.frames(2);
    host::IHostWindow& window = run.game.engine().window();
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_TRUE(window.isMinimised());
    // A second minimize cancels the first, so minimize toggles the window state.
    CRun again("[exec command=minimize]\n[exec command=minimize]\n" + kExit);
    again.game.frames(2);
    EXPECT_FALSE(again.game.engine().window().isMinimised());
}

TEST(SystemTags, CaptionIsConvertedToUtf8)
{
    CRun run("[caption data=\"タイトル 1\"]\n" + kExit);
    run.game.frames(2);
    // Only the headless window records its title, hence the cast.
    auto* window = dynamic_cast<headless::CHeadlessWindow*>(&run.game.engine().window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "タイトル 1");
}

TEST(SystemTags, MouseMovesOnlyWithBothCoordinatesAndHidesTheCursor)
{
    // Only the first tag gives both left and top. The two single-coordinate tags leave the cursor
    // at 30,40.
    CRun run("[mouse left=30 top=40]\n[mouse left=10]\n[mouse top=5]\n[mouse hide=1]\n" + kExit);
    run.game.frames(2);
    CVelnora& engine = run.game.engine();
    const auto position = engine.window().input().cursor();
    EXPECT_EQ(position.x, 30);
    EXPECT_EQ(position.y, 40);
    EXPECT_FALSE(engine.window().isCursorVisible());
    EXPECT_TRUE(run.state().cursor.scriptHidden);

    // [stop] keeps this run alive, so more frames can pass while the auto-hide countdown runs.
    CRun shown("[mouse hide=1]\n[mouse hide=0 autohide=500]\n[stop]\n");
    shown.game.frames(1);
    EXPECT_TRUE(shown.game.engine().window().isCursorVisible());
    EXPECT_FALSE(shown.state().cursor.scriptHidden);
    EXPECT_EQ(shown.state().cursor.autoHideTimeout, 500u);
    EXPECT_NE(shown.state().cursor.lastMovement, 0u) << "the countdown starts now";
    shown.game.frames(40);
    EXPECT_FALSE(shown.game.engine().window().isCursorVisible()) << "auto-hidden after 500 ms";

    // autohide=0 clears the timeout, and after hide=1 it also makes the cursor visible again.
    CRun off("[mouse autohide=500]\n[mouse hide=1]\n[mouse autohide=0]\n" + kExit);
    off.game.frames(1);
    EXPECT_EQ(off.state().cursor.autoHideTimeout, 0u);
    EXPECT_TRUE(off.game.engine().window().isCursorVisible());
}

// Collects everything written to the console so the test can search it afterwards.
class CRecordingConsole : public host::IConsole {
public:
    void write(std::string_view utf8) override { text += utf8; }
    std::string text;
};

TEST(SystemTags, DebugSetsModeAndLevelAndStartsTheServerOnlyInRange)
{
    CRecordingConsole console;
    std::vector<std::pair<uint16_t, std::string>> started;
    CSystemHost host;
    host.console = &console;
    // startServer only records its port and root, so no server is really started.
    host.startServer = [&started](uint16_t port, const std::string& root) { started.emplace_back(port, root); };
    // Ports 80 and 49152 start nothing, while 8080 and the wrapped 66560 do. debugprint output is
    // kept only when mode is 1 and the print's level is no deeper than the current level.
    CRun run("[debug mode=0]\n[debugprint level=1 data=hidden]\n[debug mode=1 level=2]\n"
             "[debugprint level=2 data=\"shown 漢字\"]\n[debugprint level=3 data=toodeep]\n"
             "[debug server=80]\n[debug server=8080 server_root=www]\n[debug server=49152]\n"
             "[debug server=66560]\n"
            + kExit,
        host);
    run.game.frames(2);
    EXPECT_EQ(CEngineParts::log(run.game.engine()).mode(), 1);
    EXPECT_EQ(CEngineParts::log(run.game.engine()).level(), 2);
    EXPECT_NE(console.text.find("main.iet(4): shown 漢字"), std::string::npos) << console.text;
    // "hidden" was printed while mode was 0, and "toodeep" is above level 2.
    EXPECT_EQ(console.text.find("hidden"), std::string::npos);
    EXPECT_EQ(console.text.find("toodeep"), std::string::npos);
    // 66560 is 1024 as a 16-bit port.
    EXPECT_EQ(started, (std::vector<std::pair<uint16_t, std::string>> { { 8080, "www" }, { 1024, "" } }));
}

TEST(SystemTags, DebugModeTwoOpensTheChannelThatReceivesTheLog)
{
    test::CDebuggerEnd debugger("VelnoraSysTags", 4096);
    ASSERT_TRUE(debugger.isOpen());

    // One channel is shared by the services, which own it, and the host, which logs through it.
    // Both sides of the pipe come from the test debugger end.
    auto channel = std::make_shared<CProcessCommunication>(debugger.ipc, debugger.base);
    CEngineServices services;
    services.debugger = channel;
    CSystemHost host;
    host.debugger = channel.get();
    CRun run("[debug mode=2 level=1]\n[debugprint level=1 data=hello]\n[stop]\n", host, {}, services);
    // The channel is not ready until [debug mode=2] runs on the first frame.
    EXPECT_FALSE(channel->isReady());
    run.game.frames(2);
    ASSERT_TRUE(channel->isReady());
    // A signalled request means a message has been written into the shared block.
    ASSERT_TRUE(debugger.request->tryWait());
    const std::optional<std::string> text = debugger.message();
    ASSERT_TRUE(text && !text->empty());
    EXPECT_NE(text->find("main.iet(2): hello\n"), std::string::npos) << *text;
    // Each message is sent with a terminating zero byte.
    EXPECT_EQ(text->back(), '\0');

    // Nothing more is sent before the debugger replies.
    channel->send("second");
    run.game.frames(1);
    EXPECT_FALSE(debugger.request->tryWait());
    // The debugger's reply releases the queued message on the following frames.
    debugger.reply->set();
    run.game.frames(2);
    EXPECT_TRUE(debugger.request->tryWait());
    // The message is "second" plus its terminating zero byte, seven bytes in all.
    EXPECT_EQ(debugger.message(), std::string("second\0", 7));
}

// The debugger's reply is read from the block (length, then bytes) and
// handed to onReply; a length past the block is not read.
TEST(SystemTags, TheChannelReadsTheDebuggersReply)
{
    // Keeps every reply handed to onReply so the test can compare them.
    class CRecordingChannel : public CProcessCommunication {
    public:
        using CProcessCommunication::CProcessCommunication;
        std::vector<std::string> replies;

    protected:
        void onReply(const uint8_t* data, size_t length) override
        {
            replies.emplace_back(reinterpret_cast<const char*>(data), length);
        }
    };
    test::CDebuggerEnd debugger("VelnoraReply", 64);
    ASSERT_TRUE(debugger.isOpen());
    auto& memory = debugger.memory;
    auto& request = debugger.request;
    auto& reply = debugger.reply;
    CRecordingChannel channel(debugger.ipc, debugger.base);
    ASSERT_TRUE(channel.open());
    // The channel opens after the debugger end already exists, so it takes the client role.
    EXPECT_EQ(CProcessCommunication::ROLE_CLIENT, channel.role());
    // The first head gives a 2-byte length in low-byte-first order, followed by "ok". The second
    // claims 65535 bytes, far more than the 64-byte block.
    for (const auto& head : { std::vector<uint8_t> { 2, 0, 0, 0, 'o', 'k' }, std::vector<uint8_t> { 0xff, 0xff, 0, 0 } }) {
        channel.send("line");
        ASSERT_TRUE(request->tryWait());
        // write returns false on success.
        ASSERT_FALSE(memory->write(0, head));
        reply->set();
        // poll finds the reply flag set and reads the block.
        channel.poll();
    }
    // Only the first reply reaches onReply; the oversized length is dropped.
    EXPECT_EQ(channel.replies, std::vector<std::string> { "ok" });
}

TEST(SystemTags, DebugReloadReadsTheScriptAgainAtTheSamePosition)
{
    // The scripted input is what lets the script continue past the @ wait.
    CRun run("[var name=a data=1]\n@\n[debugreload dialog=0]\n[var name=b data=old]\n" + kExit, {}, "5 click 1 1\n");
    run.game.frames(3);
    ASSERT_EQ(run.game.var("a"), "1");
    // The working folder is the game folder.
    FILE* file = std::fopen("main.iet", "wb");
    ASSERT_NE(file, nullptr);
    const std::string edited = "[var name=a data=2]\n@\n[debugreload dialog=0]\n[var name=b data=new]\n" + kExit;
    std::fwrite(edited.data(), 1, edited.size(), file);
    std::fclose(file);
    // After the file is overwritten, debugreload reads it again and continues from the same
    // position. The first line is not run again, so a stays 1, but b takes the value from the
    // edited file.
    run.game.frames(10);
    EXPECT_EQ(run.game.var("a"), "1");
    EXPECT_EQ(run.game.var("b"), "new");
}

TEST(SystemTags, OpenBrowserHandsTheAddressOver)
{
    headless::CRecordingUrlOpener urls;
    CSystemHost host;
    host.urls = &urls;
    CRun run("[openbrowser url=\"https://example.com/?a=1&b=2\"]\n" + kExit, host);
    run.game.frames(2);
    // The address is passed on unchanged, including its query string.
    EXPECT_EQ(urls.opened(), std::vector<std::string> { "https://example.com/?a=1&b=2" });
}

// Native libraries as the loader sees them: path -> exports.
const char* echo(const char* text)
{
    // The static string keeps the returned pointer valid after the call, until the next call
    // overwrites it.
    static std::string last;
    last = std::string("echo:") + text;
    return last.c_str();
}
const char* nothing(const char*)
{
    return nullptr;
}
// Collects each pointer passed to the library's Delete export, which the engine uses to release a
// result.
std::vector<std::string> g_deleted;
void release(const char* text)
{
    g_deleted.emplace_back(text);
}

class CFakeLibrary : public host::IDynamicLibrary {
public:
    explicit CFakeLibrary(bool withDelete)
        : m_withDelete(withDelete)
    {
    }
    // Offers Echo and Nothing to every library, and Delete only to those built with withDelete.
    FUNCTION findFunction(std::string_view name) const override
    {
        if (name == "Echo")
            return reinterpret_cast<FUNCTION>(&echo);
        if (name == "Nothing")
            return reinterpret_cast<FUNCTION>(&nothing);
        if (name == "Delete" && m_withDelete)
            return reinterpret_cast<FUNCTION>(&release);
        return nullptr;
    }

private:
    bool m_withDelete;
};

class CFakeLoader : public host::ILibraryLoader {
public:
    std::unique_ptr<host::IDynamicLibrary> load(std::string_view path) override
    {
        tried.emplace_back(path);
        // Only these host paths load; any other path gives nullptr, as a missing file would.
        if (path == "/game/plug.so" || path == "/game/sub/plug.so")
            return std::make_unique<CFakeLibrary>(true);
        if (path == "/game/nodelete.so")
            return std::make_unique<CFakeLibrary>(false);
        return nullptr;
    }
    std::vector<std::string> tried;
};

TEST(SystemTags, CallNative)
{
    struct CCase {
        const char* tag;
        const char* result;
        std::vector<std::string> tried;
    };
    // A .dll module is tried as given and then with .so. Backslashes become slashes. If the
    // library has no Delete, the method returns null, or the method is missing, the result is an
    // empty string.
    const std::vector<CCase> cases = {
        { "module=plug.dll method=Echo param=hi", "echo:hi", { "/game/plug.dll", "/game/plug.so" } },
        { "module=plug.so method=Echo param=\"\"", "echo:", { "/game/plug.so" } },
        { "module=\"sub\\\\plug.so\" method=Echo param=x", "echo:x", { "/game/sub/plug.so" } },
        { "module=nodelete.so method=Echo param=hi", "", { "/game/nodelete.so" } },
        { "module=plug.so method=Nothing", "", { "/game/plug.so" } },
        { "module=plug.so method=Missing", "", { "/game/plug.so" } },
        { "module=missing.dll method=Echo", "", { "/game/missing.dll", "/game/missing.so" } },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.tag);
        CFakeLoader loader;
        CSystemHost host;
        host.libraries = &loader;
        host.gameFolder = "/game";
        // r starts as "stale" so the test can see that a failed call overwrites it with "".
        CRun run(std::string("[var name=r data=stale]\n[callnative result=r ") + c.tag + "]\n" + kExit, host);
        run.game.frames(2);
        EXPECT_TRUE(run.game.has("r"));
        EXPECT_EQ(run.game.var("r"), c.result);
        EXPECT_EQ(loader.tried, c.tried);
    }
}

TEST(SystemTags, CallNativeKeepsLoadedLibrariesAndRetriesFailedOnes)
{
    CFakeLoader loader;
    CSystemHost host;
    host.libraries = &loader;
    host.gameFolder = "/game";
    g_deleted.clear();
    // Each call writes to its own result variable.
    CRun run("[callnative module=plug.so method=Echo param=a result=r1]\n"
             "[callnative module=plug.so method=Echo param=b result=r2]\n"
             "[callnative module=gone.so method=Echo result=r3]\n[callnative module=gone.so method=Echo result=r3]\n"
            + kExit,
        host);
    run.game.frames(2);
    EXPECT_EQ(run.game.var("r1"), "echo:a");
    EXPECT_EQ(run.game.var("r2"), "echo:b");
    // plug.so is loaded only once and then kept. gone.so is attempted twice, because a failure is
    // not remembered.
    EXPECT_EQ(loader.tried, (std::vector<std::string> { "/game/plug.so", "/game/gone.so", "/game/gone.so" }));
    EXPECT_EQ(g_deleted, (std::vector<std::string> { "echo:a", "echo:b" })) << "each result is released";
}

} // namespace
} // namespace velnora::test
