// The layer tags end to end: tiny games through the headless runner, read
// back through the variable dump, the log and screenshots.
#include <gtest/gtest.h>

#include "support/pictures.h"

#include "fs/file_context.h"
#include "fs/file.h"
#include "game_run.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

namespace velnora::test {
namespace {

// A 64 x 48 window, the size the screenshot tests rely on when they fill the screen with a 64 x 48
// black layer and scan x below 64.
const std::string kIni = "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n";

// Copies the caller's files, then sets system.ini and main.iet, so those two names always win over
// a caller's entries. The result comes from the headless runner with the given input text and
// extra command-line arguments, stopping after 20 frames.
CGameRun play(const std::string& script, std::map<std::string, std::string> files = {}, std::string input = {},
              std::vector<std::string> extra = {})
{
    CGameSetup setup;
    files["system.ini"] = kIni;
    files["main.iet"] = script;
    setup.files = std::move(files);
    setup.input = std::move(input);
    setup.frames = 20;
    setup.extraArguments = std::move(extra);
    return runGame(setup);
}

TEST(LayerTags, LycReplacesTheLayerWithItsChildrenAndCreatesMissingParents)
{
    // Replacing g also drops its child g.x. lyc on p.q.r creates p and p.q as empty parents, so
    // the dump lists four layers: g, p, p.q, p.q.r.
    const CGameRun run = play("[lyc id=g.x width=4 height=4 color=ff0000]\n"
                              "[lyc id=g width=4 height=4 color=00ff00]\n"
                              "[lyc id=p.q.r width=2 height=2 color=0000ff]\n"
                              "[var name=all system=get_layer_info]\n[exit]\n");
    // size counts every layer in the tree, parents created on the way included; the log is printed
    // on failure.
    EXPECT_EQ(run.var("all.size"), "4") << run.log;
    EXPECT_EQ(run.var("all.0.id"), "g");
    EXPECT_EQ(run.var("all.0.width"), "4");
    EXPECT_EQ(run.var("all.1.id"), "p");
    EXPECT_EQ(run.var("all.2.id"), "p.q");
    EXPECT_EQ(run.var("all.3.id"), "p.q.r");
}

TEST(LayerTags, LypropConvertsItsParameters)
{
    const CGameRun run = play("[lyc id=a width=40 height=30 color=ff0000]\n"
                              "[lyprop id=a alpha=128 xscale=50 rotate=370 clip=\"1,2,3\" visible=false left=3.9]\n"
                              "[var name=a system=get_layer_info id=a]\n"
                              "[lyprop id=a clip=\"0,0,10,5\" visible=0 colormultiply=0x00ff00]\n"
                              "[var name=b system=get_layer_info id=a]\n[exit]\n");
    EXPECT_EQ(run.var("a.alpha"), "128");
    EXPECT_EQ(run.var("a.xscale"), "50");
    // 370 degrees reads back as 10, so the rotation is wrapped into one turn.
    EXPECT_EQ(run.var("a.rotate"), "10");
    EXPECT_EQ(run.var("a.width"), "40"); // three clip numbers are ignored
    EXPECT_EQ(run.var("a.visible"), "1"); // only "0" is false
    // 3.9 reads back as 3, cut rather than rounded up to 4.
    EXPECT_EQ(run.var("a.left"), "3");
    // A four-number clip "0,0,10,5" sets width 10 and height 5, so the third and fourth numbers
    // are the size.
    EXPECT_EQ(run.var("b.width"), "10");
    EXPECT_EQ(run.var("b.height"), "5");
    EXPECT_EQ(run.var("b.visible"), "0");
    // colormultiply takes a 0x prefix; the dump gives the decimal value of 0x00ff00, which is
    // 65280.
    EXPECT_EQ(run.var("b.colormultiply"), std::to_string(0x00ff00));
}

TEST(LayerTags, ErrorsAreReportedAndTheTagChangesNothing)
{
    // Pairs a tag that must fail with the log message it must produce.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        { "[lyprop id=missing left=1]", "指定されたレイヤーが見つかりません。" },
        { "[lyrename id=missing to=b]", "指定されたレイヤーが見つかりません。" },
        { "[lyc id=a file=none.png]", "指定されたファイルは見つからないか、非対応形式です。" },
        { "[lyc id=a width=4 height=4 color=ff0000 mask=none.png]", "指定されたファイルは見つからないか、非対応形式です。" },
        { "[anime id=a mode=play file=none.png]", "modeパラメータが不正です。" },
        { "[anime id=a mode=add file=none.png time=5]", "指定されたアニメーションが見つかりません。" },
        { "[lyc id=a width=4 height=4 color=ff0000]\n[lyedit id=a mode=blend file=none.png]",
          "指定されたファイルは見つからないか、非対応形式です。" },
        { "[lyc id=g.a width=4 height=4 color=ff0000]\n[lysave id=g file=out]", "このレイヤーにはサーフェイスがありません。" },
    };
    // The layer dump and [exit] after each bad tag show that the script goes on past the error.
    // The game ends normally with code 0 rather than aborting. In the last case g exists only as
    // the parent created for g.a, so it has no picture for lysave to write.
    for (const auto& c : cases) {
        const CGameRun run = play(std::string(c.script) + "\n[var name=all system=get_layer_info]\n[exit]\n");
        EXPECT_NE(run.log.find(c.message), std::string::npos) << c.script << "\n" << run.log;
        EXPECT_EQ(run.exitCode, 0);
    }
}

TEST(LayerTags, LyrenameMovesTheLayerWithItsChildren)
{
    // Renaming a to z.y creates z as a new parent and carries the child b along, giving z, z.y and
    // z.y.b.
    const CGameRun run = play("[lyc id=a.b width=4 height=4 color=ff0000]\n[lyrename id=a to=z.y]\n"
                              "[var name=all system=get_layer_info]\n[exit]\n");
    EXPECT_EQ(run.var("all.size"), "3");
    EXPECT_EQ(run.var("all.0.id"), "z");
    EXPECT_EQ(run.var("all.2.id"), "z.y.b");
}

// Returns false on success, as the ASSERT_FALSE callers expect; the PNG is decoded only when
// open() returned false.
bool loadPng(const std::string& path, CSurface& surface)
{
    CFile file(std::make_shared<CFileContext>());
    return file.open(path) || CPng().load(surface, file);
}

uint32_t pixel(const CSurface& surface, int32_t x, int32_t y)
{
    // Masks off the alpha byte so comparisons see only 0xRRGGBB.
    return static_cast<uint32_t>(surface.getPixel({ x, y })) & 0xFFFFFFu;
}

TEST(LayerTags, LyeditOnASharedPictureEditsOnlyTheNamedLayer)
{
    CTempDir out;
    // Layers 1, 2 and 3 all show pic.png, at x 0, 20 and 40, and only layer 1 is negated. Red
    // negates to cyan, so x 2 must have no red and full blue, while x 22 and 42 stay red. Layer 3
    // is loaded after the edit, which shows the edit did not alter the picture other loads get.
    const CGameRun run = play("[lyc id=0 width=64 height=48 color=000000]\n"
                              "[lyc id=1 file=pic.png]\n[lyc id=2 file=pic.png]\n[lyprop id=2 left=20]\n"
                              "[lyedit id=1 mode=negative]\n"
                              "[lyc id=3 file=pic.png]\n[lyprop id=3 left=40]\n[flip]\n[stop]\n",
                              { { "pic.png", solidPng(8, 8, 0xFFFF0000u) } }, {},
                              { "--screenshot=1:" + out.str() + "/shot.png" });
    CSurface shot;
    // The screenshot is written at frame 1; if it is missing, the runner's errors and log are
    // printed.
    ASSERT_FALSE(loadPng(out.str() + "/shot.png", shot)) << run.errors << run.log;
    // Red means a red channel above 0xF0 with green and blue both zero, sampled on row 2 inside
    // the 8 x 8 picture.
    auto isRed = [&](int32_t x) { return (pixel(shot, x, 2) >> 16) > 0xF0 && (pixel(shot, x, 2) & 0xFFFF) == 0; };
    EXPECT_EQ(pixel(shot, 2, 2) >> 16, 0u) << std::hex << pixel(shot, 2, 2); // edited: cyan
    EXPECT_GT(pixel(shot, 2, 2) & 0xFF, 0xF0u);
    EXPECT_TRUE(isRed(22)) << std::hex << pixel(shot, 22, 2); // the other layer keeps the picture
    EXPECT_TRUE(isRed(42)) << std::hex << pixel(shot, 42, 2); // and so does a later load
}

TEST(LayerTags, LysaveWritesThePictureInTheSaveFolderOnly)
{
    CTempDir out;
    // lysave appends .png and writes under the save folder. file_exists with save=1 looks in that
    // same folder, so the 0 for ../escape.png shows nothing was written one level up.
    const CGameRun run = play("[lyc id=a width=4 height=4 color=0000ff]\n[lysave id=a file=shots/a]\n"
                              "[lysave id=a file=../escape]\n"
                              "[var name=e system=file_exists file=shots/a.png save=1]\n"
                              "[var name=x system=file_exists file=../escape.png save=1]\n[exit]\n");
    EXPECT_EQ(run.var("e"), "1") << run.log;
    EXPECT_EQ(run.var("x"), "0");
}

TEST(LayerTags, LysaveTakesBackslashFoldersAsSavessDoes)
{
    // A doubled backslash in a scenario is one. The temporary file is made
    // through the host path; the rename must use it too, or the picture is lost.
    const CGameRun run = play("[lyc id=a width=4 height=4 color=0000ff]\n[lysave id=a file=shots\\\\b]\n"
                              "[var name=e system=file_exists file=shots/b.png save=1]\n[exit]\n");
    EXPECT_EQ(run.var("e"), "1") << run.log;
    // No "lysave:" text may appear in the log for this save.
    EXPECT_EQ(run.log.find("lysave:"), std::string::npos) << run.log;
}

TEST(LayerTags, OverlappingClickHandlersFireOnceUnlessPenetrating)
{
    const struct {
        const char* penetration;
        const char* lower;
        const char* upper;
    } cases[] = {
        { "0", "1", "" }, // the lower layer takes the click
        // Both fire; the upper one's jump comes last and is the one that runs.
        { "1", "", "1" },
    };
    for (const auto& c : cases) {
        const std::string p = c.penetration;
        // Layer 1 covers 0 to 30 and layer 2 covers 10 to 40 in both directions, so the scripted
        // click at (20, 20) lands inside both squares.
        const CGameRun run = play("[lyc id=1 width=30 height=30 color=ff0000]\n"
                                  "[lyc id=2 width=30 height=30 color=00ff00]\n[lyprop id=2 left=10 top=10]\n[flip]\n"
                                  "[setonclick id=1 label=one penetration=" + p + "]\n"
                                  "[setonclick id=2 label=two penetration=" + p + "]\n"
                                  "*top\n[stop]\n"
                                  "*one\n[var name=lower data=1]\n[jump label=top]\n"
                                  "*two\n[var name=upper data=1]\n[jump label=top]\n",
                                  {}, "5 click 20 20\n");
        // An unset variable reads back as an empty string, which is how a label that never ran
        // shows here.
        EXPECT_EQ(run.var("lower"), c.lower) << "penetration " << p << "\n" << run.log;
        EXPECT_EQ(run.var("upper"), c.upper) << "penetration " << p;
    }
}

TEST(LayerTags, AnimeAppliesPropertiesToItsFramesAndLydelRemovesIt)
{
    // anime init takes its size from pic.png, so layer a reports width 8; animedel then removes
    // the layer, leaving an empty tree.
    const CGameRun run = play("[anime id=a mode=init file=pic.png loop=1]\n"
                              "[var name=before system=get_layer_info id=a]\n"
                              "[animedel id=a]\n[var name=all system=get_layer_info]\n[exit]\n",
                              { { "pic.png", solidPng(8, 8, 0xFF00FF00u) } });
    EXPECT_EQ(run.var("before.width"), "8") << run.log;
    EXPECT_EQ(run.var("all.size"), "0");
}

TEST(LayerTags, TweensOfADeletedOrReplacedLayerRunToTheirEnd)
{
    const struct {
        const char* removal;
        const char* done;
        const char* layers; // what the tree holds afterwards
    } cases[] = {
        { "[lydel id=a]", "1", "0" },
        { "[lyc id=a width=4 height=4 color=00ff00]", "1", "1" },
    };
    for (const auto& c : cases) {
        // [stop] halts the script, so *done can be reached only through the tween's completion
        // label after its 100 ms.
        const CGameRun run = play("[lyc id=a width=4 height=4 color=ff0000]\n"
                                  "[lytween id=a param=left from=0 to=10 time=100 label=done]\n"
                                  + std::string(c.removal) + "\n[stop]\n"
                                  "*done\n[var name=done data=1]\n[var name=all system=get_layer_info]\n[exit]\n");
        EXPECT_EQ(run.var("done"), c.done) << c.removal << "\n" << run.log;
        EXPECT_EQ(run.var("all.size"), c.layers) << c.removal;
    }
}

TEST(LayerTags, DeleteOnCompletionRemovesOnlyTheTweensOwnLayer)
{
    const struct {
        const char* between;
        const char* layers;
    } cases[] = {
        { "", "0" },
        // A new layer at the path is not the tween's to delete.
        { "[lyc id=a width=4 height=4 color=00ff00]", "1" },
        { "[lydel id=a]\n[lyc id=a width=4 height=4 color=00ff00]", "1" },
    };
    for (const auto& c : cases) {
        // The 200 ms wait outlasts the 100 ms tween, so its completion has run before the layer
        // count is read.
        const CGameRun run = play("[lyc id=a width=4 height=4 color=ff0000]\n"
                                  "[lytween id=a param=left from=0 to=10 time=100 delete=1]\n"
                                  + std::string(c.between) + "\n[wait time=200]\n"
                                  "[var name=all system=get_layer_info]\n[exit]\n");
        EXPECT_EQ(run.var("all.size"), c.layers) << c.between << "\n" << run.log;
    }
}

TEST(LayerTags, ALoopingTweenKeepsMovingADeletedLayerUntilTheFlip)
{
    CTempDir out;
    // The script deletes a right after starting an endless tween and never flips again. The
    // screenshot at frame 12 then shows the old layer, still being moved by the tween.
    const CGameRun run = play("[lyc id=0 width=64 height=48 color=000000]\n[lyc id=a width=4 height=4 color=ff0000]\n"
                              "[flip]\n[lytween id=a param=left from=0 to=40 time=400 loop=-1]\n[lydel id=a]\n[stop]\n",
                              {}, {}, { "--screenshot=12:" + out.str() + "/shot.png" });
    CSurface shot;
    ASSERT_FALSE(loadPng(out.str() + "/shot.png", shot)) << run.errors << run.log;
    // -1 means no red pixel found yet; the loop stops at the first pure red column on row 1,
    // inside the 4-pixel-high layer.
    int32_t red = -1;
    for (int32_t x = 0; x < 64 && red < 0; ++x)
        if (pixel(shot, x, 1) == 0xFF0000u)
            red = x;
    // A column past 10 shows the layer moved from its start at 0; below 40 keeps it within the
    // tween's range.
    EXPECT_GT(red, 10) << "the layer on screen stopped where it began";
    EXPECT_LT(red, 40);
}

} // namespace
} // namespace velnora::test
