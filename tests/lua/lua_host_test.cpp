// The bridge over a whole game session: the timer `now` reads, the font
// cache it restores and the debug server writes, and the documents
// callShellExecute hands to the desktop.
#include "app/launcher/debug_session.h"
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/startup.h"
#include "base/encoding.h"
#include "engine/velnora.h"
#include "font/glyph_cache.h"
#include "game_run.h"
#include "platform/headless/headless_platform.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace velnora::test {
namespace {

using FILES = std::map<std::string, std::string>;

// A system timer that moves on by a millisecond every time it is read.
class CRunningClock : public host::IClock {
public:
    // Returns the current value and then adds one, so two reads in a row always differ by exactly
    // one millisecond; m_time is a uint32_t and wraps to 0 after its maximum.
    uint32_t timeGetTime() override { return m_time++; }
    // Fixed: only timeGetTime moves in this clock, so nothing here depends on wall time.
    int64_t unixTime() override { return 946684800; }

private:
    // Starts at 5000 rather than 0, so the first read is already non-zero.
    uint32_t m_time = 5000;
};

// A game session as a window run makes it, over the headless platform's
// window and recording opener but with a clock that runs.
class CHostGame {
public:
    // files is taken by value so main.iet and system.ini can be added to the caller's set; a
    // caller entry under either of those names is overwritten.
    CHostGame(const std::string& lua, const std::string& ini = systemIni(1, 1), FILES files = {})
    {
        // The scenario defines the Lua, calls its global f through calllua and then stops, so each
        // test's Lua runs once while the constructor drives frames.
        files["main.iet"] = "[lua]\n" + lua + "\n[/lua]\n[calllua function=f]\n[stop]\n";
        files["system.ini"] = ini;
        for (const auto& [name, bytes] : files)
            m_folder.write("game/" + name, bytes);
        CLauncherOptions options;
        options.headless = true;
        options.gameDirectory = (m_folder.path() / "game").string();
        options.saveDirectory = (m_folder.path() / "save").string();
        CStartup startup { m_context };
        std::string error;
        // Any outcome other than OUTCOME_RUN records a failure and prints error, but construction
        // still goes on.
        EXPECT_EQ(startup.run(options, error), CStartup::OUTCOME_RUN) << error;
        // Read after startup.run, because the shell-execute cases build the expected host path of
        // relative files from the working directory as it stands at this point.
        m_gameFolder = std::filesystem::current_path().string();
        host::CWindowRequest request;
        request.clientWidth = 64;
        request.clientHeight = 48;
        host::IHostWindow* window = m_platform.openWindow(request);
        // The running clock replaces the platform's own here, which is what separates this fixture
        // from runGame's virtual clock.
        CGameSeams seams { m_clock, *window, m_platform.interProcess(), m_platform.urlOpener(), m_platform.libraries(),
                           m_platform.console() };
        // Every log line is kept with a trailing newline, so a failing expectation can print the
        // whole session log.
        m_session = std::make_unique<CGameSession>(m_context, seams, options, [this](std::string_view line) {
            m_log += line;
            m_log += '\n';
        });
        // boot is expected to return false here; the same convention is used by CLua, where true
        // reports a failure.
        EXPECT_FALSE(m_session->boot());
        // Three frames of update(1000) give the scenario time to reach the calllua tag and run f
        // before any test reads state.
        for (int64_t frame = 0; frame < 3; ++frame) {
            m_platform.beginFrame(frame);
            m_session->update(1000);
        }
    }

    // The engine encoding is process-wide: the next test starts in UTF-8.
    ~CHostGame()
    {
        m_session.reset();
        setProcessEncodingFallback(ENCODING_UTF8);
    }

    // Reads a scenario variable as text; the tests see what the Lua wrote through o:tag({'var',
    // ...}) this way.
    std::string var(const std::string& name) { return m_session->engine().variables().getString(name); }
    CGameSession& session() { return *m_session; }
    CGameContext& context() { return m_context; }
    const std::string& gameFolder() const { return m_gameFolder; }
    const std::string& log() const { return m_log; }
    const std::vector<headless::CRecordingUrlOpener::CDocument>& documents() const
    {
        // The documents the recording opener received from callShellExecute, in the order of the
        // calls.
        return m_platform.recordedUrls().documents();
    }

private:
    CTempDir m_folder;
    // Built after m_folder because it takes that folder's path; members are constructed in
    // declaration order.
    CCurrentDir m_cwd { m_folder.path() };
    CGameContext m_context;
    std::ostringstream m_messages;
    // Writes into m_messages, which is declared above it and so exists first.
    headless::CHeadlessPlatform m_platform { headless::CInputScript {}, m_messages };
    CRunningClock m_clock;
    // Declared after the context, platform and clock it refers to, so it is destroyed before any
    // of them.
    std::unique_ptr<CGameSession> m_session;
    std::string m_gameFolder;
    std::string m_log;
};

// Appends the raw in-memory bytes of value, so the output follows the host's byte order and the
// type's size.
template <class T> void put(std::string& out, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// "index.dat" of one glyph: face "face", colour 0x112233, size 16, code 'A',
// on page 0 at (1, 2) to (3, 4).
std::string oneGlyphIndex()
{
    std::string index;
    // Glyph count: one.
    put<uint32_t>(index, 1);
    // Length in bytes of the face name that follows; 4 for "face".
    put<uint32_t>(index, 4);
    index += "face";
    // Colour, two zero fields, the packed size and code ((16 << 16) | 'A' = 1048576 + 65 =
    // 1048641) and a final zero, each as a 4-byte int.
    for (int32_t value : { 0x112233, 0, 0, (16 << 16) | 'A', 0 })
        put(index, value);
    // The rectangle, as four 4-byte floats.
    for (float value : { 1.0f, 2.0f, 3.0f, 4.0f })
        put(index, value);
    return index;
}

TEST(LuaHost, NowReadsTheSystemTimerWithinAFrame)
{
    // Reads now() until the value changes, giving up after 100 tries, then stores 1 if it changed;
    // with CRunningClock the first retry already differs.
    CHostGame game("function f(o)\n"
                   "  local t0, n = o:now(), 0\n"
                   "  repeat n = n + 1 until o:now() ~= t0 or n > 100\n"
                   "  o:tag({'var', name='advanced', data=(o:now() ~= t0) and 1 or 0})\n"
                   "end");
    EXPECT_EQ("1", game.var("advanced")) << game.log();
}

TEST(LuaHost, HeadlessRunsKeepTheVirtualClockForNow)
{
    // runGame keeps the virtual frame clock, unlike CHostGame, which swaps in a running clock.
    CGameSetup setup;
    setup.files["main.iet"] = "[lua]\nfunction f(o) o:tag({'var', name='t', data=o:now()}) end\n[/lua]\n"
                              "[wait time=100]\n[calllua function=f]\n[exit]\n";
    setup.frames = 30;
    // For frame 7, 7 * 1000 / 60 = 116.67, floored to 116, so now() reads 1000 + 116 = 1116.
    const CGameRun run = runGame(setup);
    // The frame the wait ends in: 1000 + floor(i * 1000 / 60) for frame 7.
    EXPECT_EQ("1116", run.var("t")) << run.log;
}

TEST(LuaHost, RestoredFontCacheIsWhatTheDebugServerWritesBack)
{
    FILES files;
    // An 8 by 8 solid image serves as cache page 0 for the single glyph.
    files["cache/0.png"] = solidPng(8, 8, 0xFFFF0000u);
    files["cache/index.dat"] = oneGlyphIndex();
    CHostGame game("function f(o) o:restoreFontCache('cache') end", systemIni(1, 1), files);
    // The key repeats the face, colour and packed size and code that oneGlyphIndex wrote, so find
    // succeeds only if the restore read every field.
    CGlyphCache::SKey key;
    key.face = "face";
    key.colour = 0x112233;
    key.styleSizeCode = (16 << 16) | 'A';
    const CFontRenderer::CClippedSurface* glyph = game.context().glyphs()->find(key);
    ASSERT_NE(glyph, nullptr) << game.log();
    EXPECT_EQ(glyph->rect.left, 1.0f);
    EXPECT_EQ(glyph->rect.top, 2.0f);
    EXPECT_EQ(glyph->rect.width, 3.0f);
    EXPECT_EQ(glyph->rect.height, 3.0f);

    // GET /font_cache/ asks the session to write the cache first.
    game.session().debugging().saveFontCache();
    // The index written back must equal the restored bytes exactly, so restoring and saving loses
    // nothing in the index.
    EXPECT_EQ(game.session().debugging().readFile("_font_cache/index.dat"), oneGlyphIndex());
    // Only the presence of the page image is checked, not its pixels.
    EXPECT_TRUE(game.session().debugging().readFile("_font_cache/0.png").has_value());
}

TEST(LuaHost, ShellExecuteHandsOnOptionBlockAndAGameFileAsAHostPath)
{
    const struct {
        const char* what;
        // The Shift-JIS case uses an ini other than systemIni(1, 1) and expects the file name
        // converted to the UTF-8 bytes given in its file field.
        std::string ini;
        std::string call;
        std::string file; // after the game folder and "/" when relative
        bool relative;
        std::string option;
        // block accepts true or a number: block=0 expects false, block=1 and block=true expect
        // true, and leaving it out expects false.
        bool block;
    } cases[] = {
        { "a loose file in another case", systemIni(1, 1), "{file='docs\\\\MANUAL.txt', option='-p 2', block=true}",
          "Docs/Manual.txt", true, "-p 2", true },
        { "an alias", systemIni(1, 1), "{file=':d/manual.TXT'}", "Docs/Manual.txt", true, "", false },
        { "an address", systemIni(1, 1), "{file='https://example.com/?a=1', block=0}", "https://example.com/?a=1", false,
          "", false },
        { "a block number", systemIni(1, 1), "{file='/tmp/x.txt', block=1}", "/tmp/x.txt", false, "", true },
        { "a Shift-JIS name", "[WINDOWS]\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n", "{file='\x83\x65\x83\x58\x83\x67.txt'}",
          "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt", true, "", false },
    };
    // A fresh game for each case, so documents() holds only that case's one call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The alias 'd' maps to folder docs; the game holds Docs/Manual.txt, so the spellings
        // 'docs\\MANUAL.txt' and ':d/manual.TXT' must both resolve to the file's actual case.
        CHostGame game("function f(o) o:setMagicPath({'d', 'docs'}) o:callShellExecute(" + c.call + ") end", c.ini,
                       { { "Docs/Manual.txt", "m" } });
        ASSERT_EQ(game.documents().size(), 1u) << game.log();
        const auto& document = game.documents()[0];
        // Relative cases expect the game folder joined with "/"; the address and the absolute path
        // pass through unchanged.
        EXPECT_EQ(document.file, c.relative ? game.gameFolder() + "/" + c.file : c.file);
        EXPECT_EQ(document.option, c.option);
        EXPECT_EQ(document.block, c.block);
    }
}

} // namespace
} // namespace velnora::test
