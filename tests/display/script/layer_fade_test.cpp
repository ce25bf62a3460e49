// The engine's fading hide and show of listed layers (the hide key's layer
// list, the backlog's), end to end through the headless runner.
#include <gtest/gtest.h>

#include "game_run.h"

namespace velnora::test {
namespace {

const std::string kIni = "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n";

// Runs `setup` with the layer list "win" of the hide key, the hide key at
// frame 5 and the unhide click at `showFrame`; `after` runs when the window
// is shown again.
CGameRun hideAndShow(const std::string& setup, int showFrame, const std::string& after)
{
    CGameSetup game;
    game.files["system.ini"] = kIni;
    game.files["main.iet"] = setup + "\n[flip]\n[hide window=win]\n[setonhideout label=shown]\n[stop]\n*shown\n" + after
        + "\n[exit]\n";
    game.input = "5 key 32\n" + std::to_string(showFrame) + " click 1 1\n";
    game.frames = 200;
    return runGame(game);
}

int alphaOf(const CGameRun& run, const std::string& name)
{
    return std::atoi(run.var(name + ".alpha").c_str());
}

TEST(LayerFade, ShowingMakesAnInvisibleLayerVisibleAndFadesItIn)
{
    const CGameRun run = hideAndShow("[lyc id=win width=4 height=4 color=ff0000]\n[lyprop id=win visible=0]", 10,
                                     "[wait time=1100]\n[var name=w system=get_layer_info id=win]");
    EXPECT_EQ(run.var("w.visible"), "1") << run.log;
    EXPECT_EQ(run.var("w.alpha"), "255");
}

TEST(LayerFade, AShowSoonAfterAHideEndsTheHidingFadeFirst)
{
    // Shown 250 ms into the hiding fade: the fade in starts at 0 and rises
    // alone; the fade out must not keep pulling the alpha down.
    const CGameRun run = hideAndShow("[lyc id=win width=4 height=4 color=ff0000]", 20,
                                     "[wait time=500]\n[var name=w system=get_layer_info id=win]");
    EXPECT_NEAR(alphaOf(run, "w"), 128, 12) << run.log;
}

TEST(LayerFade, LayeredMessageLayersAreScriptLayers)
{
    // Hidden, the layer faded out; shown, it fades in to the alpha lyprop gave.
    const CGameRun run = hideAndShow("[chgmsg id=win layered=1]\n[lyprop id=win alpha=128]", 90,
                                     "[var name=hidden system=get_layer_info id=win]\n[wait time=1100]\n"
                                     "[var name=shown system=get_layer_info id=win]\n"
                                     "[lytween id=win param=left from=0 to=30 time=1000]\n[lytweendel id=win]\n"
                                     "[var name=ended system=get_layer_info id=win]");
    EXPECT_EQ(run.var("hidden.alpha"), "0") << run.log;
    EXPECT_EQ(run.var("shown.alpha"), "128");
    EXPECT_EQ(run.var("ended.left"), "30");
}

} // namespace
} // namespace velnora::test
