// Two games in one process, each played from its own pack archive and
// advanced frame by frame in turn: neither sees the other's settings,
// archives, glyphs or tweens.
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/launcher_options.h"
#include "app/launcher/run_support.h"
#include "app/launcher/startup.h"
#include "gfx/soft/software_renderer.h"
#include "pack/writer/pack_writer.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velnora::test {
namespace {

// Counts the frames that advanced it; never finishes.
class CCountingTween : public ITween {
public:
    // Holds a reference to the caller's counter, so the counter must outlive the tween.
    explicit CCountingTween(int& updates)
        : m_updates(updates)
    {
    }
    // Adds one to the shared counter for every update call, so the count equals the number of
    // frames that advanced this tween.
    bool update(uint32_t) override
    {
        ++m_updates;
        return false;
    }
    void cancel() override { }
    void finish() override { }

private:
    int& m_updates;
};

// One game folder holding only root.pfs, started and booted in its session.
class CGame {
public:
    // Packs the entries into root.pfs inside the folder, then runs startup on that folder. It
    // opens a headless window sized from the loaded settings, then creates and boots the session,
    // collecting the session's log text.
    CGame(const std::filesystem::path& folder, const std::vector<SPackEntry>& entries)
    {
        std::filesystem::create_directories(folder);
        const auto archive = buildPackArchive(entries, 8);
        EXPECT_TRUE(archive.has_value());
        // When packing fails, EXPECT records it and no file is written, so startup then sees a
        // folder without an archive.
        if (archive)
            std::ofstream(folder / "root.pfs", std::ios::binary)
                .write(reinterpret_cast<const char*>(archive->data()), static_cast<std::streamsize>(archive->size()));
        CLauncherOptions options;
        options.headless = true;
        options.gameDirectory = folder.string();
        options.saveDirectory = (folder / "save").string();
        std::string error;
        EXPECT_EQ(m_startup.run(options, error), CStartup::OUTCOME_RUN) << error;
        host::CWindowRequest request;
        // The window size comes from the settings startup just loaded from this game's own
        // system.ini.
        request.clientWidth = context.settings().getInt("ini.Width");
        request.clientHeight = context.settings().getInt("ini.Height");
        host::IHostWindow* window = m_platform.openWindow(request);
        CGameSeams seams { m_platform.clock(), *window, m_platform.interProcess(), m_platform.urlOpener(),
                           m_platform.libraries(), m_platform.console() };
        session = std::make_unique<CGameSession>(context, seams, options, [this](std::string_view text) {
            log += text;
        });
        // boot returns false on success, so booted is its negation.
        booted = !session->boot();
    }
    // Members are destroyed in reverse order, which would leave session alive until after
    // m_platform. Resetting it here ends the session while the platform, window and log it uses
    // still exist.
    ~CGame() { session.reset(); }

    void frame()
    {
        // Each game has its own platform and frame counter, so its virtual clock advances
        // independently of the other game's.
        m_platform.beginFrame(m_frame++);
        session->update(m_platform.clock().timeGetTime());
        session->render();
    }

    CGameContext context;
    std::unique_ptr<CGameSession> session;
    std::string log;
    bool booted = false;

private:
    // Declared after context because it takes context by reference when constructed.
    CStartup m_startup { context };
    std::ostringstream m_messages;
    headless::CHeadlessPlatform m_platform { headless::CInputScript {}, m_messages };
    int64_t m_frame = 0;
};

// Reads the test font from the source tree as raw bytes; a missing file yields an empty string.
std::string fontBytes()
{
    std::ifstream in(std::filesystem::path(VELNORA_SOURCE_ROOT) / "tests" / "text" / "fonts" / "misaki_gothic_subset.ttf",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TwoGames, KeepTheirSettingsArchivesGlyphsAndTweensApart)
{
    CFolderKeeper folder;
    CTempDir dir;
    // A writes text in its own font; B only shows a plain picture.
    CGame a(dir.path() / "a",
            { { "system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=96\nCHARSET=UTF-8\n" },
              { "misaki.ttf", fontBytes() },
              { "main.iet", "[lyc id=bg width=320 height=96 color=203020]\n[flip]\n"
                            "[fontdefault face=misaki.ttf size=16 left=8 top=4 width=304 height=88 color=ffffff]\n"
                            "[fontinit]\nあいうえお@\n" } });
    // B has no font and stops after showing one plain layer.
    CGame b(dir.path() / "b",
            { { "system.ini", "[WINDOWS]\nWIDTH=200\nHEIGHT=100\nCHARSET=UTF-8\n" },
              { "main.iet", "[lyc id=bg width=200 height=100 color=000080]\n[flip]\n[stop]\n" } });
    ASSERT_TRUE(a.booted) << a.log;
    ASSERT_TRUE(b.booted) << b.log;

    // The counting tween is registered in A's tween manager only. Alternating frames must raise
    // A's count, and five more frames of B alone must leave the count unchanged and B's manager
    // empty.
    int updatesInA = 0;
    a.context.tweens().registerTween(std::make_unique<CCountingTween>(updatesInA));
    for (int i = 0; i < 20; ++i) {
        a.frame();
        b.frame();
    }
    const int afterA = updatesInA;
    EXPECT_GT(afterA, 0);
    for (int i = 0; i < 5; ++i)
        b.frame(); // B's frames never advance A's tweens
    EXPECT_EQ(updatesInA, afterA);
    EXPECT_EQ(b.context.tweens().size(), 0u);

    // Each game's settings and back buffer width come from its own system.ini: 320 for A, 200 for
    // B.
    EXPECT_EQ(a.context.settings().getInt("ini.Width"), 320);
    EXPECT_EQ(b.context.settings().getInt("ini.Width"), 200);
    EXPECT_EQ(a.session->renderer().backBuffer().getWidth(), 320);
    EXPECT_EQ(b.session->renderer().backBuffer().getWidth(), 200);

    // Each game mounted its own archive only.
    const std::string packA = a.context.files()->packPath();
    const std::string packB = b.context.files()->packPath();
    EXPECT_TRUE(packA.ends_with("/a/root.pfs")) << packA;
    EXPECT_TRUE(packB.ends_with("/b/root.pfs")) << packB;
    for (const auto& [name, archive] : a.context.files()->archives().archives)
        EXPECT_TRUE(name.starts_with(packA)) << name;
    for (const auto& [name, archive] : b.context.files()->archives().archives)
        EXPECT_TRUE(name.starts_with(packB)) << name;
    EXPECT_TRUE(a.context.files()->archives().archives.contains(packA));
    // Clearing B's caches must not drop the archive A has mounted.
    b.context.files()->clearCaches();
    EXPECT_TRUE(a.context.files()->archives().archives.contains(packA));

    // Only A drew text, so only A's cache holds glyphs.
    EXPECT_FALSE(a.context.glyphs()->glyphs().empty());
    EXPECT_TRUE(b.context.glyphs()->glyphs().empty());
}

} // namespace
} // namespace velnora::test
