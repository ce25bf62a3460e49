// The stage's settings from system.ini reach the session: the surface
// cache's byte limit and the side picture.
#include <gtest/gtest.h>

#include <sstream>

#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/startup.h"
#include "display/script/engine_stage.h"
#include "platform/headless/headless_platform.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

// Shows pic.png, deletes it and lets the session run a few frames.
struct CSettingsRun {
    // Appends the given ini lines to a 64x48 window section, starts the game headless, boots it
    // and runs four frames. The script shows pic.png on a layer, deletes that layer and stops, so
    // by the end the picture has been released.
    explicit CSettingsRun(const std::string& ini)
    {
        folder.write("game/system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\n" + ini);
        folder.write("game/main.iet", "[lyc id=a file=pic.png]\n[flip]\n[lydel id=a]\n[flip]\n[stop]\n");
        // A 4x2 picture at four bytes per pixel is 32 bytes, the figure the cache-limit cases
        // compare against.
        folder.write("game/pic.png", solidPng(4, 2, 0xFF00FF00u, ISurface::FORMAT_X8R8G8B8));
        CLauncherOptions options;
        options.headless = true;
        options.gameDirectory = (folder.path() / "game").string();
        options.saveDirectory = (folder.path() / "save").string();
        std::string error;
        EXPECT_EQ(startup.run(options, error), CStartup::OUTCOME_RUN) << error;
        host::CWindowRequest request;
        request.clientWidth = 64;
        request.clientHeight = 48;
        host::IHostWindow* window = platform.openWindow(request);
        CGameSeams seams { platform.clock(), *window, platform.interProcess(), platform.urlOpener(),
                           platform.libraries(), platform.console() };
        // The session lives on the heap so it can be built inside the constructor, after startup
        // has run on the shared context.
        session = std::make_unique<CGameSession>(context, seams, options, [](std::string_view) {});
        EXPECT_FALSE(session->boot());
        for (int64_t frame = 0; frame < 4; ++frame) {
            platform.beginFrame(frame);
            session->update(platform.clock().timeGetTime());
            session->render();
        }
    }
    ~CSettingsRun() { session.reset(); }

    // Declaration order matters here. folder, context, startup (which takes context), messages and
    // platform are all constructed before the constructor body uses them.
    CTempDir folder;
    CGameContext context;
    CStartup startup { context };
    std::ostringstream messages;
    headless::CHeadlessPlatform platform { headless::CInputScript {}, messages };
    std::unique_ptr<CGameSession> session;
};

// Counts the released pictures the cache keeps. With no limit set it keeps none, and a large limit
// keeps the one picture. A 16-byte limit keeps none, because it is below the picture's 32 bytes.
TEST(StageSettings, SurfaceCacheSizeKeepsReleasedPicturesUpToTheLimit)
{
    const struct {
        const char* ini;
        size_t cached;
    } cases[] = {
        { "", 0 },
        { "SURFACE_CACHE_SIZE=1000000\n", 1 },
        { "SURFACE_CACHE_SIZE=16\n", 0 }, // the picture alone is 32 bytes
    };
    for (const auto& c : cases) {
        CSettingsRun run(c.ini);
        EXPECT_EQ(run.session->stage().surfaces().getCacheMap().size(), c.cached) << c.ini;
    }
}

TEST(StageSettings, SidePictureIsDecodedOnceAtTheStart)
{
    // An existing file is decoded at start and keeps pic.png's 4x2 size. A missing file leaves the
    // side picture empty, while startup still returns OUTCOME_RUN in the constructor.
    CSettingsRun with("SIDE_PICTURE=pic.png\n");
    const SurfacePtr& side = with.session->stage().sidePicture();
    ASSERT_TRUE(side);
    EXPECT_EQ(side->getWidth(), 4);
    EXPECT_EQ(side->getHeight(), 2);
    CSettingsRun missing("SIDE_PICTURE=none.png\n");
    EXPECT_FALSE(missing.session->stage().sidePicture());
}

} // namespace
} // namespace velnora::test
