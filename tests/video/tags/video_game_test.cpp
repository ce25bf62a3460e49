// The video tag end to end: tiny games run headless on the virtual clock,
// their pictures read back from --screenshot frames. Frame i is drawn at
// 1000 + floor(i * 1000 / 60) ms; a layer video's clock starts at its first
// draw, frame 0 here.
#include "pack/writer/pack_writer.h"
#include "support/game_run.h"
#include "support/temp_dir.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// YCbCr triples encoded into the clips; kRedPixel to kBluePixel below are the 0xAARRGGBB pictures
// expected from them, matched channel by channel within kTolerance.
constexpr CYcbcr kRed { 76, 85, 255 };
constexpr CYcbcr kGreen { 150, 44, 21 };
constexpr CYcbcr kBlue { 29, 255, 107 };
constexpr uint32_t kRedPixel = 0xFFFE0000u;
constexpr uint32_t kGreenPixel = 0xFF00FF01u;
constexpr uint32_t kBluePixel = 0xFF0000FEu;
// Largest difference near accepts in any one channel between a screenshot pixel and its expected
// value.
constexpr int kTolerance = 6;
// Parks the script on a wait far longer than any run, so the run ends on its frame count and its
// variables and screenshots are those of that moment.
const char* kForever = "[wait time=1000000]\n";

// The red, green, blue clip most tests use; at 100 ms a frame its last frame starts 200 ms and it
// ends 300 ms after its first draw.
std::string threeColours()
{
    CTheoraSpec spec;
    spec.frames = { kRed, kGreen, kBlue };
    return encodeTheora(spec);
}

// Screenshot requests for one run: the frames to capture and the temporary directory their PNGs
// are written to, each named by its frame number.
struct CShots {
    CTempDir dir;
    std::vector<int> frames;

    std::vector<std::string> arguments() const
    {
        // Each frame N becomes --screenshot=N:<dir>/N.png, the same path at() reads back, so frame
        // 5 is read from 5.png.
        std::vector<std::string> out;
        for (int frame : frames)
            out.push_back("--screenshot=" + std::to_string(frame) + ":" + dir.str() + "/" + std::to_string(frame) + ".png");
        return out;
    }
    // The pixel at (x, y) of frame `frame`'s picture.
    uint32_t at(int frame, int x = 5, int y = 5) const
    {
        const CPicture picture = readPng(dir.str() + "/" + std::to_string(frame) + ".png");
        // A screenshot that is missing or fails to read gives a picture of width 0, so this fails
        // with the frame number, and the check below returns 0 instead of reading outside the
        // pixels.
        EXPECT_GT(picture.width, x) << frame;
        return picture.width > x && picture.height > y ? picture.at(x, y) : 0;
    }
};

// Runs one game on the given files for `frames` frames with the screenshot arguments; a non-zero
// exit fails the test with the game's error output, and the result is still returned for its
// variables and log.
CGameRun run(std::map<std::string, std::string> files, int64_t frames, const CShots& shots)
{
    CGameSetup setup;
    setup.files = std::move(files);
    setup.frames = frames;
    setup.extraArguments = shots.arguments();
    CGameRun result = runGame(setup);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return result;
}

TEST(VideoGame, TheoraLayerShowsEachFrameAtItsTimeAndTheWaitEndsAfterTheLast)
{
    CShots shots;
    // Frames 5 and 6 straddle the first change: 1000 + floor(5 * 1000 / 60) = 1083 ms is 83 ms
    // into the clip and frame 6 is exactly 100 ms; frame 12 is 200 ms, where blue starts.
    shots.frames = { 0, 5, 6, 12, 17 };
    // done is set only after [wait video=v] returns, so it shows the wait ended after the 300 ms
    // clip, within the 30 frames (up to 1483 ms).
    const CGameRun result = run({ { "main.iet", "[video id=v file=clip]\n[flip]\n[wait video=v]\n[var name=done data=1]\n" },
                                  { "clip.ogv", threeColours() } },
                                30, shots);
    EXPECT_PRED3(near, shots.at(0), kRedPixel, kTolerance);
    EXPECT_PRED3(near, shots.at(5), kRedPixel, kTolerance);   // 83 ms
    EXPECT_PRED3(near, shots.at(6), kGreenPixel, kTolerance); // 100 ms
    EXPECT_PRED3(near, shots.at(12), kBluePixel, kTolerance); // 200 ms
    EXPECT_PRED3(near, shots.at(17), kBluePixel, kTolerance); // the last frame stays
    EXPECT_EQ(result.var("done"), "1");
}

TEST(VideoGame, MaskVideoGivesTheAlpha)
{
    CTheoraSpec mask;
    // Mid-grey mask frames, one per colour frame, give every pixel of the picture about half
    // alpha.
    mask.frames = { { 128, 128, 128 }, { 128, 128, 128 }, { 128, 128, 128 } };
    CShots shots;
    shots.frames = { 1 };
    run({ { "main.iet", std::string("[video id=v file=clip.ogv]\n[flip]\n") + kForever },
          { "clip.ogv", threeColours() },
          { "clip_m.ogv", encodeTheora(mask) } },
        3, shots);
    // Half-transparent red over the black of an empty picture.
    EXPECT_PRED3(near, shots.at(1) | 0xFF000000u, 0xFF7F0000u, kTolerance);

    // A smaller mask covers what it has; the rest of the picture is opaque.
    mask.width = 32;
    mask.height = 16;
    // A second screenshot directory, so this run's 1.png cannot be mistaken for the first run's.
    CShots smaller;
    smaller.frames = { 1 };
    run({ { "main.iet", std::string("[video id=v file=clip.ogv]\n[flip]\n") + kForever },
          { "clip.ogv", threeColours() },
          { "clip_m.ogv", encodeTheora(mask) } },
        3, smaller);
    // OR-ing in full alpha compares only the colour: red 0xFE scaled by about 128/255 gives 0x7F,
    // and (5, 5) lies inside the 32 x 16 mask.
    EXPECT_PRED3(near, smaller.at(1) | 0xFF000000u, 0xFF7F0000u, kTolerance);
    // (50, 40) lies outside the smaller mask, so red is drawn there at full strength.
    EXPECT_PRED3(near, smaller.at(1, 50, 40), kRedPixel, kTolerance);
}

TEST(VideoGame, LoopingLayerNeverFinishesAndTheFinishHandlerRunsOnce)
{
    CShots shots;
    // Frame 20 is 1333 ms, 333 ms of play: with 100 ms frames that is frame 3, which the loop
    // wraps to frame 0; frame 26 is 433 ms, frame 4, wrapped to frame 1.
    shots.frames = { 20, 26 };
    const CGameRun looped = run({ { "main.iet", "[video id=v file=clip loop=1]\n[flip]\n[wait video=v time=1000]\n"
                                                "[var name=waited data=1]\n[stop]\n" },
                                  { "clip.ogv", threeColours() } },
                                40, shots);
    EXPECT_PRED3(near, shots.at(20), kRedPixel, kTolerance);   // 333 ms: frame 3 is frame 0 again
    EXPECT_PRED3(near, shots.at(26), kGreenPixel, kTolerance); // 433 ms
    // waited stays empty: the looping video never ends the wait, and the 40 frames run out before
    // its 1000 ms limit.
    EXPECT_EQ(looped.var("waited"), "");

    CShots none;
    // The clip ends at 300 ms and the handler takes the script to *fin, which adds 1 and parks in
    // a second forever wait; with 60 frames (about 983 ms) count is 1 only if the handler ran
    // once.
    const CGameRun finished = run(
        { { "main.iet", std::string("[var name=count data=0]\n[video id=v file=clip]\n"
                                    "[setonvideofinish id=v label=fin]\n[flip]\n")
                            + kForever + "*fin\n[var name=count data=\"$count + 1\"]\n" + kForever },
          { "clip.ogv", threeColours() } },
        60, none);
    EXPECT_EQ(finished.var("count"), "1");
}

TEST(VideoGame, MjaBeforeOgvAndTheContentChoosesTheDecoder)
{
    // One blue 16 x 16 JPEG frame at 10 fps, without alpha.
    const std::string mja = makeMja(10, false, { { solidJpeg(16, 16, 0, 0, 255), "" } });
    CShots shots;
    shots.frames = { 1 };
    // clip finds clip.mja first; other.ogv holds MJA and still plays as MJA.
    run({ { "main.iet", std::string("[video id=v file=clip]\n[video id=w file=other.ogv]\n[lyprop id=w left=100]\n[flip]\n")
                            + kForever },
          { "clip.mja", mja },
          { "clip.ogv", threeColours() },
          { "other.ogv", mja } },
        3, shots);
    // Blue at (5, 5) shows layer v played clip.mja, since clip.ogv would show red.
    EXPECT_PRED3(near, shots.at(1), 0xFF0000FFu, kTolerance);
    // x = 105 falls in layer w, moved 100 pixels right; blue there shows other.ogv was played as
    // MJA despite its name.
    EXPECT_PRED3(near, shots.at(1, 105), 0xFF0000FFu, kTolerance);
}

TEST(VideoGame, MissingAndUnsupportedFilesAreReportedAndTheOldLayerStays)
{
    CShots shots;
    // Frame 2 is 1033 ms, 33 ms into the clip, still its red first frame.
    shots.frames = { 2 };
    const CGameRun result
        = run({ { "main.iet", std::string("[video id=v file=clip]\n[video id=none file=nothing]\n"
                                          "[video id=v file=junk.bin]\n[flip]\n")
                                  + kForever },
                { "clip.ogv", threeColours() },
                { "junk.bin", std::string(3000, 'j') } },
              4, shots);
    // The two messages say the file was not found and that its format is unsupported; they are
    // logged for file=nothing and for the 3000-byte junk.bin.
    EXPECT_NE(result.log.find("指定されたファイルは見つかりません。"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("指定されたファイルは非対応形式です。"), std::string::npos) << result.log;
    // Red at frame 2 shows the failed [video id=v file=junk.bin] left the earlier clip playing in
    // v.
    EXPECT_PRED3(near, shots.at(2), kRedPixel, kTolerance);
}

TEST(VideoGame, VideoInsideAPackArchive)
{
    // The clip is stored under a backslash path inside root.pfs, while the script names it
    // movie/clip, with a slash and no extension.
    auto archive = buildPackArchive({ { "movie\\clip.ogv", threeColours() } }, 8);
    ASSERT_TRUE(archive.has_value());
    CShots shots;
    shots.frames = { 7 };
    run({ { "main.iet", std::string("[video id=v file=movie/clip]\n[flip]\n") + kForever },
          { "root.pfs", std::string(archive->begin(), archive->end()) } },
        8, shots);
    // Frame 7 is 1116 ms, 116 ms in, the clip's green second frame.
    EXPECT_PRED3(near, shots.at(7), kGreenPixel, kTolerance);
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// A loaded slot rebuilds the video layer from its history; the full-window
// video in the page record is not shown again by the replay.
TEST(VideoGame, LoadedSlotBringsTheLayerVideoBackButNotTheMovie)
{
    CTheoraSpec grey;
    grey.frames = { { 128, 128, 128 }, { 128, 128, 128 } };
    CShots shots;
    shots.frames = { 40 };
    // On the first pass g.loaded is not 1, so the script deletes v, flips, sets g.loaded and loads
    // the slot; the test expects the loaded script to come back to the [if] with g.loaded still 1
    // and set resumed.
    const CGameRun result
        = run({ { "main.iet", std::string("[video file=movie.ogv]\n[video id=v file=clip loop=1]\n[flip]\n"
                                          "[save file=one.dat]\n[if estimate=\"$g.loaded == 1\"]\n"
                                          "[var name=resumed data=1]\n")
                                  + kForever + "[/if]\n[lydel id=v]\n[flip]\n[var name=g.loaded data=1]\n"
                                               "[load file=one.dat]\n" },
                { "clip.ogv", threeColours() },
                { "movie.ogv", encodeTheora(grey) } },
              44, shots);
    EXPECT_EQ(result.var("resumed"), "1") << result.log;
    // How far the looping layer has played after the load is not pinned, so any of its three
    // colours passes.
    const uint32_t layer = shots.at(40);
    EXPECT_TRUE(near(layer, kRedPixel, kTolerance) || near(layer, kGreenPixel, kTolerance)
                || near(layer, kBluePixel, kTolerance))
        << std::hex << layer;
    // (400, 300) lies outside the 64 x 48 layer, where the full-window grey movie would be drawn;
    // black there shows it was not shown again.
    EXPECT_EQ(shots.at(40, 400, 300) & 0xFFFFFFu, 0u);
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// MJA counterpart of threeColours: red, green and blue 16 x 16 JPEG frames at 10 fps, so both
// clips change colour at the same times.
std::string threeColourMja()
{
    return makeMja(10, false,
                   { { solidJpeg(16, 16, 255, 0, 0), "" }, { solidJpeg(16, 16, 0, 255, 0), "" },
                     { solidJpeg(16, 16, 0, 0, 255), "" } });
}

// The handler belongs to the video at `id` when the tag runs; `count` says
// how often it ran.
TEST(VideoGame, FinishHandlerBelongsToItsVideo)
{
    struct CCase {
        const char* name;
        const char* script;
        const char* count;
    };
    // Each script is followed by a 500 ms wait, longer than the 300 ms clip, and by done, which
    // shows the script got past the wait whatever the handler did.
    const CCase cases[] = {
        { "once for its video", "[video id=v file=clip]\n[setonvideofinish id=v label=handler call=1]\n", "1" },
        { "nothing before the video exists", "[setonvideofinish id=v label=handler call=1]\n[video id=v file=clip]\n",
          "0" },
        { "not for the next video at the id",
          "[video id=v file=clip]\n[setonvideofinish id=v label=handler call=1]\n[video id=v file=clip]\n", "0" },
        { "removed by delonvideofinish",
          "[video id=v file=clip]\n[setonvideofinish id=v label=handler call=1]\n[delonvideofinish id=v]\n", "0" },
        { "moved by lyrename",
          "[video id=v file=clip]\n[setonvideofinish id=v label=handler call=1]\n[lyrename id=v to=w]\n", "1" },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CShots none;
        // The handler is called with call=1 and ends in [return], so control goes back to the
        // wait; count is the number of times it ran.
        const CGameRun result = run({ { "main.iet", std::string("[var name=count data=0]\n") + c.script
                                                        + "[flip]\n[wait time=500]\n[var name=done data=1]\n" + kForever
                                                        + "*handler\n[var name=count data=\"$count + 1\"]\n[return]\n" },
                                      { "clip.ogv", threeColours() } },
                                    40, none);
        EXPECT_EQ(result.var("done"), "1") << result.log;
        EXPECT_EQ(result.var("count"), c.count) << result.log;
    }
}

// A save made while a renamed video with a handler plays, loaded by a new
// run: the layer's history brings the video back with its handler.
TEST(VideoGame, LoadedSlotBringsTheFinishHandlerBackWithTheVideo)
{
    // Both runs get this directory through --save-dir, so the second run can load the slot the
    // first one wrote.
    CTempDir saves;
    auto play = [&](const std::string& boot, int64_t frames) {
        CGameSetup setup;
        setup.files = { { "system.ini", systemIni() + "BOOT=" + boot + "\n" },
                        { "main.iet", std::string("[video id=v file=clip]\n[setonvideofinish id=v label=fin]\n"
                                                  "[lyrename id=v to=w]\n[flip]\n[save file=one.dat]\n")
                                          + kForever + "*fin\n[var name=finished data=1]\n" + kForever },
                        { "load.iet", "[load file=one.dat]\n" },
                        { "clip.ogv", threeColours() } };
        setup.frames = frames;
        setup.saveDirectoryOption = false;
        setup.extraArguments = { "--save-dir=" + saves.str() };
        CGameRun result = runGame(setup);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        return result;
    };
    // Three frames (up to about 1033 ms) save the slot and stop before the 300 ms clip ends, so
    // fin has not run.
    const CGameRun saved = play("main.iet", 3);
    EXPECT_EQ(saved.var("finished"), "");
    // The new run boots load.iet; within 40 frames the restored video ends and its handler, kept
    // across the rename to w, sets finished.
    const CGameRun loaded = play("load.iet", 40);
    EXPECT_EQ(loaded.var("finished"), "1") << loaded.log;
}

// The back page is drawn with its video brought up to date, frame after
// frame: at 500 ms into a 1 s fade the 300 ms clip shows its last (blue)
// frame at about half strength, and the wait for it ends with the fade.
TEST(VideoGame, NewVideoLayerPlaysDuringTheTransitionThatBringsItIn)
{
    // The same check runs for a Theora clip and an MJA clip, both found by the script name clip.
    const std::pair<const char*, std::string> clips[] = {
        { "clip.ogv", threeColours() },
        { "clip.mja", threeColourMja() },
    };
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        CShots shots;
        // Frame 30 is 1500 ms, halfway through the 1000 ms fade.
        shots.frames = { 30 };
        const CGameRun result
            = run({ { "main.iet", std::string("[video id=v file=clip]\n[trans type=1 time=1000]\n[wait video=v]\n"
                                              "[var name=done data=1]\n")
                                      + kForever },
                    { name, clip } },
                  66, shots);
        const uint32_t pixel = shots.at(30);
        // Blue above 0x60 with red and green below 0x20 means the blue last frame shows at about
        // half strength, not the earlier red or green.
        EXPECT_GT(pixel & 0xFFu, 0x60u) << std::hex << pixel;
        EXPECT_LT((pixel >> 16) & 0xFFu, 0x20u) << std::hex << pixel;
        EXPECT_LT((pixel >> 8) & 0xFFu, 0x20u) << std::hex << pixel;
        EXPECT_EQ(result.var("done"), "1");
    }
}

} // namespace
} // namespace velnora::test
