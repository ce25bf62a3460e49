// The end of a debug skip rebuilds the display from the state the script
// reached (a slot saved into memory and restored at once), and the script
// still waits where the skip stopped.
#include "app/launcher/game_context.h"
#include "app/launcher/game_session.h"
#include "app/launcher/launcher_options.h"
#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "display/layer_set.h"
#include "display/script/engine_stage.h"
#include "display/script/layer_history.h"
#include "engine/engine_parts.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// A debug skip ends in a click wait while the script is still mid-way, and the display rebuilt
// from the state it reached still holds the layers it made.
TEST(DebugSkip, TheEndRebuildsTheDisplayAndKeepsTheWait)
{
    CTempDir dir;
    // Layer a, a flip and a click wait, then layer b moved right, a flip and a second click wait.
    // after is set only past both waits.
    dir.write("main.iet", "[lyc id=a width=8 height=8 color=ff0000]\n[flip]\n@\n"
                          "[lyc id=b width=8 height=8 color=00ff00]\n[lyprop id=b left=20]\n[flip]\n@\n"
                          "[var name=after data=1]\n[exit]\n");
    CCurrentDir cwd(dir.path());
    CGameContext context;
    CDynamicVariables& settings = context.settings();
    // The debug settings go in through the ini text, and saves go under the temporary folder.
    loadSystemIni(settings, std::string_view("[WINDOWS]\nCHARSET=UTF-8\nWIDTH=64\nHEIGHT=48\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n"));
    settings.setString(SETTING_SAVE_DATA_PATH, dir.str() + "/save");
    headless::CHeadlessPlatform platform;
    host::CWindowRequest request;
    request.clientWidth = 64;
    request.clientHeight = 48;
    // The headless window matches the 64 x 48 the ini asks for.
    host::IHostWindow* window = platform.openWindow(request);
    ASSERT_NE(window, nullptr);
    const CGameSeams seams { platform.clock(), *window, platform.interProcess(), platform.urlOpener(),
                             platform.libraries(), platform.console() };
    CLauncherOptions options;
    options.headless = true;
    std::string log;
    CGameSession session(context, seams, options, [&log](std::string_view text) { log += text; });
    // boot reports failure with true.
    ASSERT_FALSE(session.boot());
    CVelnora& engine = session.engine();
    // The target is set before any frame runs, so the skip is in progress from the first update.
    engine.setDebugSkipTarget(6);
    // Three frames are enough for the skip to run, end and rebuild the display.
    for (int64_t frame = 0; frame < 3; ++frame) {
        platform.beginFrame(frame);
        session.update(platform.clock().timeGetTime());
    }
    EXPECT_FALSE(engine.isDebugSkipping());
    EXPECT_EQ(STATUS_CLICK_WAIT, engine.status()) << log;
    EXPECT_EQ(7, CEngineParts::interpreter(engine).caret().index);
    // after is unset, which shows that the skip stopped at a wait and did not run on to the end of
    // the script.
    EXPECT_FALSE(engine.variables().find("after"));
    const std::shared_ptr<CLayerSet>& root = session.stage().stage().getRoot();
    ASSERT_TRUE(root->findLayer("a")) << log;
    ASSERT_TRUE(root->findLayer("b"));
    // The history holds three entries: the creation of layer a, the creation of layer b, and its
    // move.
    EXPECT_EQ(2u + 1u, session.stage().history().entries().size()); // lyc a, lyc b and its lyprop
}

} // namespace
} // namespace velnora::test
