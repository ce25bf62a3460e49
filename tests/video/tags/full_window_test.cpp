// Full-window videos end to end: the picture over the whole output, the
// sound in the --audio-out capture, status 7 until the end or a skip the
// skip setting allows, files inside pack archives, and files that do not
// play. The game is 800 x 600; the videos are 64 x 48, so they fill it.
#include "pack/writer/pack_writer.h"
#include "support/game_run.h"
#include "support/temp_dir.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velnora::test {
namespace {

constexpr CYcbcr kRed { 76, 85, 255 };
constexpr CYcbcr kGreen { 150, 44, 21 };
constexpr uint32_t kRedPixel = 0xFFFE0000u;
constexpr uint32_t kGreenPixel = 0xFF00FF01u;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr int kTolerance = 8;

// Six pictures at 10 per second (red, then green from 300 ms) and a tone.
std::string movie()
{
    CTheoraSpec spec;
    spec.frames = { kRed, kRed, kRed, kGreen, kGreen, kGreen };
    spec.tone = 0.5f;
    return encodeTheora(spec);
}

// Root mean square of the left channel of the capture between two times
// after the virtual start (ms).
double loudness(const std::string& wav, uint32_t fromMs, uint32_t toMs)
{
    const size_t from = 44 + static_cast<size_t>(fromMs) * 441 / 10 * 4;
    const size_t to = std::min(wav.size(), 44 + static_cast<size_t>(toMs) * 441 / 10 * 4);
    double sum = 0.0;
    size_t count = 0;
    for (size_t at = from; at + 4 <= to; at += 4, ++count) {
        const double v = static_cast<int16_t>(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
        sum += v * v;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

struct CResult {
    CGameRun run;
    CTempDir dir;
    uint32_t pixel(int frame, int x = 400, int y = 300) const
    {
        const CPicture picture = readPng(dir.str() + "/" + std::to_string(frame) + ".png");
        return picture.width > x && picture.height > y ? picture.at(x, y) : 0;
    }
};

// A white picture behind the video shows once it has ended.
std::unique_ptr<CResult> play(const std::string& tag, const std::string& input, std::map<std::string, std::string> extra,
                              const std::vector<int>& shots, int64_t frames = 90)
{
    auto result = std::make_unique<CResult>();
    CGameSetup setup;
    setup.files = std::move(extra);
    setup.files["main.iet"] = "[lyc id=bg width=800 height=600 color=ffffff]\n[flip]\n" + tag
                              + "\n[var name=after data=\"$s.clickskip + 10\"]\n[wait time=1000000]\n";
    setup.input = input;
    setup.frames = frames;
    setup.audioOut = true;
    for (int frame : shots)
        setup.extraArguments.push_back("--screenshot=" + std::to_string(frame) + ":" + result->dir.str() + "/"
                                       + std::to_string(frame) + ".png");
    result->run = runGame(setup);
    EXPECT_EQ(result->run.exitCode, 0) << result->run.errors;
    return result;
}

TEST(FullWindowVideo, PlaysToItsEndWithItsSoundThenTheScriptGoesOn)
{
    const auto result = play("[video file=movie.ogv]", "", { { "movie.ogv", movie() } }, { 3, 24, 50, 80 });
    EXPECT_PRED3(near, result->pixel(3), kRedPixel, kTolerance);
    EXPECT_PRED3(near, result->pixel(3, 2, 2), kRedPixel, kTolerance); // the whole output
    EXPECT_PRED3(near, result->pixel(24), kGreenPixel, kTolerance);   // 400 ms
    EXPECT_PRED3(near, result->pixel(50), kWhitePixel, 0);            // after 600 ms the stage again
    EXPECT_EQ(result->run.var("after"), "10");
    // The tone from the start to its end, silence after.
    EXPECT_GT(loudness(result->run.audio, 50, 550), 3000.0);
    EXPECT_LT(loudness(result->run.audio, 900, 1400), 50.0);
}

TEST(FullWindowVideo, SkipRules)
{
    struct CCase {
        const char* tag;
        const char* input;
        bool stopped;
    };
    const CCase cases[] = {
        { "[video file=movie.ogv]", "6 click 10 10\n", true },
        { "[video file=movie.ogv skip=1]", "6 rclick 10 10\n", false },
        { "[video file=movie.ogv skip=2]", "6 click 10 10\n", false },
        { "[video file=movie.ogv skip=2]", "6 rclick 10 10\n", true },
        { "[video file=movie.ogv skip=0]", "6 click 10 10\n6 rclick 10 10\n", false },
    };
    for (const CCase& c : cases) {
        const auto result = play(c.tag, c.input, { { "movie.ogv", movie() } }, { 12 }, 30);
        if (c.stopped) {
            EXPECT_EQ(result->run.var("after"), "11") << c.tag << " " << c.input;
            EXPECT_PRED3(near, result->pixel(12), kWhitePixel, 0) << c.tag << " " << c.input;
            EXPECT_LT(loudness(result->run.audio, 250, 480), 50.0) << c.tag << " " << c.input;
        } else {
            EXPECT_EQ(result->run.var("after"), "") << c.tag << " " << c.input;
            EXPECT_PRED3(near, result->pixel(12), kRedPixel, kTolerance) << c.tag << " " << c.input;
        }
    }
}

TEST(FullWindowVideo, VolumeFollowsTheVideoVolumeVariable)
{
    const auto full = play("[video file=movie.ogv]", "", { { "movie.ogv", movie() } }, {}, 40);
    const auto half = play("[var name=s.videovol data=500]\n[video file=movie.ogv]", "", { { "movie.ogv", movie() } },
                           {}, 40);
    const auto mute = play("[var name=s.videovol data=0]\n[video file=movie.ogv]", "", { { "movie.ogv", movie() } },
                           {}, 40);
    const double loud = loudness(full->run.audio, 50, 550);
    // -6.02 dB is half the amplitude.
    EXPECT_NEAR(loudness(half->run.audio, 50, 550) / loud, 0.5, 0.03);
    EXPECT_LT(loudness(mute->run.audio, 50, 550), 1.0);
}

TEST(FullWindowVideo, PlaysFromAPackArchiveAndFindsLooseNamesInAnyCase)
{
    auto archive = buildPackArchive({ { "movie\\intro.ogv", movie() } }, 8);
    ASSERT_TRUE(archive.has_value());
    const auto packed = play("[video file=movie/intro.ogv]", "", { { "root.pfs", std::string(archive->begin(), archive->end()) } },
                             { 3 }, 10);
    EXPECT_PRED3(near, packed->pixel(3), kRedPixel, kTolerance);
    const auto loose = play("[video file=MOVIE.OGV]", "", { { "movie.ogv", movie() } }, { 3 }, 10);
    EXPECT_PRED3(near, loose->pixel(3), kRedPixel, kTolerance);
}

TEST(FullWindowVideo, FilesThatDoNotPlayEndTheWaitAtOnce)
{
    for (const char* tag : { "[video file=missing.ogv]", "[video file=junk.ogv]" }) {
        const auto result = play(tag, "", { { "junk.ogv", std::string(4000, 'j') } }, { 2 }, 4);
        EXPECT_EQ(result->run.var("after"), "10") << tag;
        EXPECT_PRED3(near, result->pixel(2), kWhitePixel, 0) << tag;
        EXPECT_NE(result->run.log.find("cannot be played"), std::string::npos) << result->run.log;
    }
}

} // namespace
} // namespace velnora::test
