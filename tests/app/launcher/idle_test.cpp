// A window with power saving sleeps until input while the session is idle:
// waiting for the player with nothing that moves with time. Anything that
// does move (a timer, a tween, an animation, a sound, a Lua frame handler)
// must keep the frames coming, or it would stall until the next input.
#include <gtest/gtest.h>

#include <sstream>

#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/startup.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound_fixture.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

// Runs `script` for `frames` headless frames, then asks whether the session
// is idle. `automatic` turns automatic mode on after boot.
bool idleAfter(const std::string& script, int64_t frames, bool automatic)
{
    CTempDir folder;
    folder.write("game/system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nPOWER_SAVING=1\n");
    folder.write("game/main.iet", script);
    folder.write("game/red.png", solidPng(4, 4, 0xFFFF0000u));
    folder.write("game/blue.png", solidPng(4, 4, 0xFF0000FFu));
    // a tenth of a second of silence
    folder.write("game/quiet.wav", simpleWave(std::string(4410u * 4u, '\0')));
    CLauncherOptions options;
    options.headless = true;
    options.gameDirectory = (folder.path() / "game").string();
    options.saveDirectory = (folder.path() / "save").string();
    CGameContext context;
    CStartup startup { context };
    std::string error;
    EXPECT_EQ(startup.run(options, error), CStartup::OUTCOME_RUN) << error;
    std::ostringstream messages;
    headless::CHeadlessPlatform platform { headless::CInputScript {}, messages };
    host::CWindowRequest request;
    request.clientWidth = 64;
    request.clientHeight = 48;
    host::IHostWindow* window = platform.openWindow(request);
    CGameSeams seams { platform.clock(), *window, platform.interProcess(), platform.urlOpener(), platform.libraries(),
                       platform.console() };
    CGameSession session(context, seams, options, [](std::string_view) {});
    EXPECT_FALSE(session.boot());
    session.engine().setAutoMode(automatic, true);
    for (int64_t frame = 0; frame < frames; ++frame) {
        platform.beginFrame(frame);
        session.update(platform.clock().timeGetTime());
        session.render();
    }
    return session.isIdle();
}

TEST(IdleSession, OnlyAWaitForThePlayerWithNothingMovingIsIdle)
{
    const std::string layer = "[lyc id=a width=8 height=8 color=ff0000]\n";
    const std::string animation = "[anime id=n mode=add file=blue.png time=50]\n[anime id=n mode=end time=100]\n";
    const struct {
        const char* what;
        std::string script;
        bool idle;
        bool automatic = false;
    } cases[] = {
        { "a click wait", "あ@\n", true },
        { "a stop", layer + "[flip]\n[stop]\n", true },
        { "a timed wait", "[wait time=100000]\n", false },
        { "a tween that ended", layer + "[lytween id=a param=left from=0 to=10 time=50]\n[flip]\nあ@\n", true },
        { "a looping tween", layer + "[lytween id=a param=left from=0 to=10 time=50 loop=-1]\n[flip]\nあ@\n",
          false },
        { "an endless animation", "[anime id=n mode=init file=red.png]\n" + animation + "[flip]\nあ@\n", false },
        { "an animation played once", "[anime id=n mode=init file=red.png loop=0]\n" + animation + "[flip]\nあ@\n",
          true },
        { "a looping sound", "[seplay id=q file=quiet.wav loop=1]\nあ@\n", false },
        { "a sound that ended", "[seplay id=q file=quiet.wav]\nあ@\n", true },
        { "automatic mode", "あ@\nい@\nう@\n", false, true },
        { "a Lua frame handler",
          "[lua]\nfunction h() end\nfunction f(o) o:setEventHandler({onEnterFrame='h'}) end\n[/lua]\n"
          "[calllua function=f]\nあ@\n", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idleAfter(c.script, 180, c.automatic), c.idle) << c.what;
}

} // namespace
} // namespace velnora::test
