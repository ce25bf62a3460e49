// flip, trans, takess, savess, slider and uidel end to end: tiny games run
// by the headless runner, checked by the variable dump, the log, the
// captured frames and the files in the save folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher/headless_runner.h"
#include "app/launcher/launcher_options.h"
#include "fs/file_context.h"
#include "fs/file.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "support/temp_dir.h"

namespace velnora {
namespace {

namespace fs = std::filesystem;

// 64 x 48 pictures and 8-bit rules, written with the engine's own encoder.
std::string solidPng(const test::CTempDir& dir, int32_t w, int32_t h, uint32_t argb, int32_t format)
{
    // Each surface is created, filled and encoded into scratch, then read back as bytes. The
    // caller copies those bytes into the game folder before the next call reuses the same file
    // name.
    CSurface s;
    EXPECT_FALSE(s.create(w, h, format));
    s.fill(argb);
    const std::string path = dir.str() + "/picture.png";
    EXPECT_FALSE(CPng().writeFile(s, path, 6));
    return dir.read("picture.png");
}

// A grey rule whose value is 16 x column within each 16-pixel tile... of any width.
std::string columnRule(const test::CTempDir& dir, int32_t w, int32_t h)
{
    CSurface s;
    EXPECT_FALSE(s.create(w, h, ISurface::FORMAT_A8));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            s.getRow(y)[x] = static_cast<uint8_t>(x * 256 / w);
    EXPECT_FALSE(CPng().writeFile(s, dir.str() + "/rule.png", 6));
    return dir.read("rule.png");
}

// Holds what one headless run leaves behind: the parsed variable dump, the log text, the save
// folder's path and each requested screenshot decoded by frame number.
struct CRun {
    std::map<std::string, std::string> vars;
    std::string log;
    fs::path save;
    std::map<int64_t, std::shared_ptr<CSurface>> frames;

    // A missing variable reads as an empty string. Tests use this to tell that a line such as [var
    // name=after] was never reached.
    std::string var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    }
    // The captured frame's pixel as 0xRRGGBB.
    uint32_t pixel(int64_t frame, int32_t x, int32_t y) const
    {
        // frames.at throws for a frame number that was not passed as a shot to run().
        return static_cast<uint32_t>(frames.at(frame)->getPixel({ x, y })) & 0xffffffu;
    }
};

// dir holds the game folder and every output of a run; scratch only receives encoder output, so it
// never mixes with game files.
struct TransitionTags : ::testing::Test {
    test::CTempDir dir;
    test::CTempDir scratch;

    void SetUp() override
    {
        // The 64 x 48 screen matches the pictures and rules the tests draw.
        file("system.ini", "[WINDOWS]\nWIDTH=64\nHEIGHT=48\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=1\n");
        file("red.png", solidPng(scratch, 64, 48, 0xffff0000u, ISurface::FORMAT_X8R8G8B8));
        file("blue.png", solidPng(scratch, 64, 48, 0xff0000ffu, ISurface::FORMAT_X8R8G8B8));
    }
    void file(const std::string& name, const std::string& bytes) { dir.write("game/" + name, bytes); }
    // Red on screen, blue on the back page, then `tags`; "after" marks that the script went on.
    void script(const std::string& tags)
    {
        // The flip puts red on screen, and the blue lyc then sits on the back page until a
        // transition shows it. after is set only if the script gets past the tags.
        file("main.iet", "[lyc id=bg file=red.png]\n[flip]\n[lyc id=bg file=blue.png]\n" + tags
                 + "\n[var name=after data=1]\n[stop]\n");
    }
    CRun run(int64_t frames, const std::string& input = "", const std::vector<int64_t>& shots = {})
    {
        std::vector<std::string> arguments = { "--headless", "--game=" + dir.str() + "/game",
                                               "--dump-vars=" + dir.str() + "/vars.txt",
                                               "--log=" + dir.str() + "/log.txt", "--save-dir=" + dir.str() + "/save",
                                               "--frames=" + std::to_string(frames) };
        // An input file is written and passed only when events are given; otherwise the run gets
        // no input.
        if (!input.empty()) {
            dir.write("input.txt", input);
            arguments.push_back("--input=" + dir.str() + "/input.txt");
        }
        // Each shot adds --screenshot=N:path, and the PNG it writes is loaded back below.
        for (int64_t shot : shots)
            arguments.push_back("--screenshot=" + std::to_string(shot) + ":" + dir.str() + "/frame-"
                                + std::to_string(shot) + ".png");
        std::string error;
        std::optional<CLauncherOptions> options = parseLauncherOptions(arguments, error);
        EXPECT_TRUE(options) << error;
        CRun result;
        // On a parse failure the EXPECT above has already failed, and an empty result keeps the
        // calling test from crashing.
        if (!options)
            return result;
        std::ostringstream errors;
        // The runner's error stream is printed only if the exit code is wrong.
        EXPECT_EQ(CHeadlessRunner(*options, errors).run(), CHeadlessRunner::EXIT_OK) << errors.str();
        std::istringstream dump(dir.read("vars.txt"));
        for (std::string line; std::getline(dump, line);) {
            // Only lines of the form tab, quote, name, then the quote-colon-quote separator count.
            // For the dump line tab "after": "1", the name is after, and the value 1", loses its
            // trailing comma and then its quote, leaving 1.
            const size_t split = line.find("\": \"");
            if (!line.starts_with("\t\"") || split == std::string::npos)
                continue;
            std::string value = line.substr(split + 4);
            while (!value.empty() && (value.back() == ',' || value.back() == '"'))
                value.pop_back();
            result.vars[line.substr(2, split - 2)] = value;
        }
        result.log = dir.read("log.txt");
        result.save = dir.path() / "save";
        for (int64_t shot : shots) {
            auto surface = std::make_shared<CSurface>();
            CFile png(std::make_shared<CFileContext>());
            EXPECT_FALSE(png.open(dir.str() + "/frame-" + std::to_string(shot) + ".png"));
            EXPECT_FALSE(CPng().load(*surface, png)) << "frame " << shot;
            result.frames[shot] = surface;
        }
        return result;
    }
    // Each of the three channels may differ by tolerance, 3 unless a test passes less.
    static bool near(uint32_t a, uint32_t b, int tolerance = 3)
    {
        for (int shift : { 0, 8, 16 })
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
                return false;
        return true;
    }
};

constexpr uint32_t kRed = 0xff0000u;
constexpr uint32_t kBlue = 0x0000ffu;

// Frame i runs at 1000 + i * 1000 / 60 ms; the transition starts in frame 0.
TEST_F(TransitionTags, CrossfadeIsHalfWayAtHalfTime)
{
    script("[trans type=1 time=1000]");
    // Runs 80 frames and keeps frames 0, 30 and 70.
    const CRun r = run(80, "", { 0, 30, 70 });
    EXPECT_EQ(r.pixel(0, 10, 10), kRed);
    // The tween starts with the first frame update after the tag (1016 ms): alpha 0.484.
    EXPECT_TRUE(near(r.pixel(30, 10, 10), 0x84007bu, 2)) << std::hex << r.pixel(30, 10, 10);
    // Frame 70 is past the end of the fade, so only blue is left.
    EXPECT_EQ(r.pixel(70, 10, 10), kBlue);
    EXPECT_EQ(r.var("after"), "1");
    // No click happened, so s.clickskip was never set.
    EXPECT_EQ(r.var("s.clickskip"), "");
}

TEST_F(TransitionTags, RuleOfAQuarterSizeRepeatsTwoByTwo)
{
    // A 32 x 24 rule on the 64 x 48 screen repeats two across and two down.
    file("rule.png", columnRule(scratch, 32, 24));
    script("[trans type=2 time=1000 rule=rule.png]");
    // Half time: step 127.5 of -0..255, so the left half of each tile shows blue.
    const CRun r = run(40, "", { 30 });
    for (int32_t y : { 2, 30 }) {
        for (int32_t x : { 1, 14, 33, 46 })
            EXPECT_TRUE(near(r.pixel(30, x, y), kBlue)) << x << "," << y;
        for (int32_t x : { 17, 30, 49, 62 })
            EXPECT_EQ(r.pixel(30, x, y), kRed) << x << "," << y;
    }
}

TEST_F(TransitionTags, WhatEndsATransitionEarly)
{
    // Each case runs 20 frames. ended means the script went on, s.clickskip became 1 and the blue
    // back page shows in frame 19.
    const struct {
        const char* what;
        const char* tag;
        const char* input;
        bool ended;
    } cases[] = {
        { "a click without input", "[trans type=1 time=10000]", "5 click 1 1\n", true },
        { "a click with input 3", "[trans type=2 time=10000 rule=rule.png input=3]", "5 click 1 1\n", true },
        { "a click with input 0", "[trans type=1 time=10000 input=0]", "5 click 1 1\n", false },
        { "a click with input 2", "[trans type=1 time=10000 input=2]", "5 click 1 1\n", false },
        { "a skip with input 0", "[trans type=1 time=10000 input=0]", "0 press 17\n", false },
        { "a skip with input 2", "[trans type=1 time=10000 input=2]", "0 press 17\n", true },
    };
    // A rule the size of the screen, so type 2 needs no tiling.
    file("rule.png", columnRule(scratch, 64, 48));
    for (const auto& c : cases) {
        // Each case rewrites main.iet in the same folder and runs a fresh headless game.
        script(c.tag);
        const CRun r = run(20, c.input, { 19 });
        EXPECT_EQ(r.var("after"), c.ended ? "1" : "") << c.what;
        EXPECT_EQ(r.var("s.clickskip"), c.ended ? "1" : "") << c.what;
        if (c.ended) {
            EXPECT_TRUE(near(r.pixel(19, 40, 40), kBlue)) << c.what;
        }
    }
}

TEST_F(TransitionTags, ImmediateAndIgnoredTypes)
{
    const struct {
        const char* what;
        const char* tag;
        uint32_t shown;
    } cases[] = {
        { "no type", "[trans time=100]", kRed },
        { "type 3", "[trans type=3]", kRed },
        { "type 0", "[trans type=0]", kBlue },
        { "flip", "[flip]", kBlue },
        { "crossfade of no time", "[trans type=1 time=0]", kBlue },
        { "negative time", "[trans type=1 time=-5]", kBlue },
    };
    for (const auto& c : cases) {
        script(c.tag);
        const CRun r = run(4, "", { 3 });
        EXPECT_EQ(r.var("after"), "1") << c.what;
        EXPECT_EQ(r.pixel(3, 5, 5), c.shown) << c.what;
    }
}

TEST_F(TransitionTags, RuleErrorsChangeNothing)
{
    file("colour.png", solidPng(scratch, 64, 48, 0xff808080u, ISurface::FORMAT_A8R8G8B8));
    // This file starts like a PNG but holds no image, so it fails to load just as the missing file
    // does.
    file("broken.png", "\x89PNG\r\n\x1a\n not really");
    const struct {
        const char* rule;
        const char* message;
    } cases[] = {
        { "missing.png", "エクスターナルトランジション用のルール画像が読み込めません。" },
        { "broken.png", "エクスターナルトランジション用のルール画像が読み込めません。" },
        { "colour.png", "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。" },
    };
    for (const auto& c : cases) {
        script(std::string("[trans type=2 time=1000 rule=") + c.rule + "]");
        const CRun r = run(3, "", { 2 });
        // The expected message must appear in the log. The script still goes on, and the back page
        // never comes to the front.
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.rule << "\n" << r.log;
        EXPECT_EQ(r.var("after"), "1") << c.rule;
        EXPECT_EQ(r.pixel(2, 5, 5), kRed) << c.rule << ": the back page stays hidden";
    }
}

TEST_F(TransitionTags, SavessWritesPngFilesBelowTheSaveFolder)
{
    // The 50 ms wait puts red on screen before [takess]. The first savess gets .png added to a
    // path with a folder in it. The second keeps the name b.bmp, yet it is read back below as a
    // 16-wide PNG.
    file("main.iet", "[lyc id=bg file=red.png]\n[flip]\n[wait time=50]\n[takess]\n"
                     "[savess file=shots/a]\n[savess file=b.bmp width=16 height=12]\n[stop]\n");
    const CRun r = run(10);
    for (const auto& [name, width] : { std::pair<const char*, int32_t> { "shots/a.png", 64 }, { "b.bmp", 16 } }) {
        CFile png(std::make_shared<CFileContext>());
        ASSERT_FALSE(png.open((r.save / name).string())) << name;
        CSurface shot;
        ASSERT_FALSE(CPng().load(shot, png)) << name;
        EXPECT_EQ(shot.getWidth(), width) << name;
        EXPECT_EQ(static_cast<uint32_t>(shot.getPixel({ 2, 2 })) & 0xffffffu, kRed) << name;
    }
    // Nothing ending in .tmp may remain anywhere below the save folder.
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::recursive_directory_iterator(r.save))
        if (entry.path().extension() == ".tmp")
            leftovers.push_back(entry.path().string());
    EXPECT_TRUE(leftovers.empty());
}

TEST_F(TransitionTags, SavessErrors)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        { "[savess file=a]", "takessタグを実行せずにsavessタグが実行されました。" },
        { "[takess][savess file=a width=0]", "不正なパラメータです。" },
        { "[takess][savess file=a height=-3]", "不正なパラメータです。" },
        { "[takess][savess file=../outside]", "不正なパラメータです。" },
    };
    for (const auto& c : cases) {
        file("main.iet", std::string("[wait time=20]\n") + c.script + "\n[stop]\n");
        const CRun r = run(5);
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.script << "\n" << r.log;
        EXPECT_FALSE(fs::exists(r.save / "a.png")) << c.script;
        EXPECT_FALSE(fs::exists(dir.path() / "outside.png")) << c.script;
    }
}

TEST_F(TransitionTags, SliderDragWritesTheVariable)
{
    // A 60 x 8 grey track and a 10 x 8 white knob give the knob 50 pixels of travel.
    file("track.png", solidPng(scratch, 60, 8, 0xff808080u, ISurface::FORMAT_A8R8G8B8));
    file("knob.png", solidPng(scratch, 10, 8, 0xffffffffu, ISurface::FORMAT_A8R8G8B8));
    // The second slider, which lacks width, var_min and var_max, is expected to log the parameter
    // error; the first one still works.
    file("main.iet", "[var name=v data=50]\n"
                     "[slider id=s x=2 y=10 width=60 background_path=track.png controller_path=knob.png "
                     "var_min=0 var_max=100 var_name=v]\n"
                     "[slider id=bad x=0 y=0 background_path=track.png controller_path=knob.png var_name=w]\n"
                     "[stop]\n");
    // Knob at 2 + 25 = 27; press on the track, drag to the right edge, let go, move back.
    const CRun r = run(12, "2 move 30 12\n3 press 1\n5 move 63 12\n7 release 1\n9 move 0 12\n", { 1, 8 });
    EXPECT_EQ(r.var("v"), "100");
    EXPECT_TRUE(near(r.pixel(1, 27, 12), 0xffffffu));
    EXPECT_TRUE(near(r.pixel(1, 26, 12), 0x808080u));
    EXPECT_TRUE(near(r.pixel(8, 52, 12), 0xffffffu));
    EXPECT_TRUE(near(r.pixel(8, 51, 12), 0x808080u));
    EXPECT_NE(r.log.find("パラメータが不足しているか、間違っています。"), std::string::npos) << r.log;

    // uidel removes the slider. An id that does not exist is also given, and the script still runs
    // to [stop].
    file("main.iet", "[slider id=s x=2 y=10 width=60 background_path=track.png controller_path=knob.png "
                     "var_min=0 var_max=100 var_name=v]\n[uidel id=s]\n[uidel id=none]\n[stop]\n");
    const CRun removed = run(3, "", { 2 });
    // With the track gone, its pixels at y 12 are black.
    EXPECT_EQ(removed.pixel(2, 5, 12), 0u);
}

} // namespace
} // namespace velnora
