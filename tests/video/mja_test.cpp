// CMja on files built by the test: the index, frame 0 at open, frames at
// their times, the end, looping, alpha, and the frames it cannot use.
#include "video/mja.h"

#include "fs/memory_file.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// Slack handed to near when pixels decoded from JPEG are compared with exact values.
constexpr int kTolerance = 4;

// An opaque ARGB pixel with all three colour channels set to v; for example, grey(20) =
// 0xFF141414.
uint32_t grey(uint8_t v)
{
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

// Ten frames at 10 per second, frame i grey 20 * i.
std::vector<CMjaFrame> greyFrames(int count, bool alpha)
{
    // Frame i has colour 20*i, which stays within a byte for up to 13 frames. Its alpha JPEG holds
    // 255 minus that value, or is empty when alpha is false.
    std::vector<CMjaFrame> frames;
    for (int i = 0; i < count; ++i) {
        const uint8_t v = static_cast<uint8_t>(20 * i);
        frames.push_back({ solidJpeg(16, 8, v, v, v), alpha ? greyJpeg(16, 8, static_cast<uint8_t>(255 - v)) : "" });
    }
    return frames;
}

// The video's clock is the lambda returning now, so at() moves time, runs one update and samples
// pixel (3, 3). finished counts calls to the finish handler.
struct CPlayer {
    uint32_t now = 1000;
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    CMja video { [this] { return now; } };
    int finished = 0;

    bool open(const std::string& bytes, bool loop = false)
    {
        video.setFinishHandler([this] { ++finished; });
        // open returns false on success, as every ASSERT_FALSE here expects.
        return video.open(surface, std::make_shared<CMemoryFile>(CMemory::copyOf(bytes), "a.mja"), loop);
    }
    uint32_t at(uint32_t time)
    {
        now = time;
        video.update();
        return static_cast<uint32_t>(surface->getPixel({ 3, 3 }));
    }
};

TEST(Mja, ShowsFrameZeroAtOpenAndEndsAtTheLastFrame)
{
    CPlayer player;
    ASSERT_FALSE(player.open(makeMja(10, false, greyFrames(10, false))));
    EXPECT_EQ(player.video.frames().size(), 10u);
    EXPECT_EQ(player.surface->getFormat(), ISurface::FORMAT_X8R8G8B8);
    EXPECT_PRED3(near, static_cast<uint32_t>(player.surface->getPixel({ 3, 3 })), grey(0), kTolerance);
    // The first update only starts the clock.
    EXPECT_PRED3(near, player.at(3000), grey(0), kTolerance);
    // Play began at 3000, so 250 ms at 10 fps is frame 2, grey 40, and 899 ms is still frame 8.
    EXPECT_PRED3(near, player.at(3250), grey(40), kTolerance);
    EXPECT_PRED3(near, player.at(3899), grey(160), kTolerance);
    EXPECT_TRUE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 0);
    // At 900 ms the last frame, 9, appears, and the video finishes in the same update. Later
    // updates do not finish it again.
    EXPECT_PRED3(near, player.at(3900), grey(180), kTolerance);
    EXPECT_FALSE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 1);
    EXPECT_PRED3(near, player.at(5000), grey(180), kTolerance);
    EXPECT_EQ(player.finished, 1);
}

TEST(Mja, LoopStartsAgainAndNeverFinishes)
{
    CPlayer player;
    ASSERT_FALSE(player.open(makeMja(10, false, greyFrames(3, false)), true));
    player.at(1000);
    // With 3 frames, 200 ms reaches the last frame and restarts the clock, so 100 ms later shows
    // frame 1, grey 20.
    EXPECT_PRED3(near, player.at(1200), grey(40), kTolerance); // the end: the clock starts again
    EXPECT_PRED3(near, player.at(1300), grey(20), kTolerance);
    EXPECT_TRUE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 0);
}

TEST(Mja, AlphaJpegGivesTheAlphaChannel)
{
    CPlayer player;
    ASSERT_FALSE(player.open(makeMja(10, true, greyFrames(2, true))));
    EXPECT_EQ(player.surface->getFormat(), ISurface::FORMAT_A8R8G8B8);
    // Frame 0's alpha is 255 and its colour is 0.
    EXPECT_PRED3(near, static_cast<uint32_t>(player.surface->getPixel({ 3, 3 })), 0xFF000000u, kTolerance);
    player.at(1000);
    // At 100 ms, frame 1 has colour 20 (0x14) and alpha 255 - 20 = 235 (0xEB).
    EXPECT_PRED3(near, player.at(1100), 0xEB141414u, kTolerance);
}

TEST(Mja, IndexStopsAtSizesPastTheEnd)
{
    std::string bytes = makeMja(10, false, greyFrames(3, false));
    // A fourth record claims more than the file holds.
    bytes += std::string("\xff\xff\x00\x00", 4) + "short";
    CMemoryFile file(CMemory::copyOf(bytes), "a.mja");
    EXPECT_EQ(CMja::buildIndex(file, false).size(), 3u);
    // Cutting 20 bytes makes the third record run past the end, so the index stops at two frames.
    CMemoryFile cut(CMemory::copyOf(bytes.substr(0, bytes.size() - 20)), "a.mja");
    EXPECT_EQ(CMja::buildIndex(cut, false).size(), 2u);
    // With alpha, a frame whose alpha JPEG is cut off is not a frame.
    const std::string alpha = makeMja(10, true, greyFrames(2, true));
    CMemoryFile alphaCut(CMemory::copyOf(alpha.substr(0, alpha.size() - 10)), "a.mja");
    EXPECT_EQ(CMja::buildIndex(alphaCut, true).size(), 1u);
}

TEST(Mja, BadFramesKeepTheLastGoodPicture)
{
    std::vector<CMjaFrame> frames = greyFrames(4, false);
    // Frame 2 fails to decode and frame 3 has a different size. Both are skipped, the picture
    // stays at frame 1's grey 20 and width 16, and the video still finishes once.
    frames[2].color = "\xff\xd8 not a jpeg at all";
    frames[3].color = solidJpeg(8, 8, 255, 0, 0); // another size
    CPlayer player;
    ASSERT_FALSE(player.open(makeMja(10, false, frames)));
    player.at(1000);
    EXPECT_PRED3(near, player.at(1100), grey(20), kTolerance);
    EXPECT_PRED3(near, player.at(1200), grey(20), kTolerance);
    EXPECT_PRED3(near, player.at(1300), grey(20), kTolerance);
    EXPECT_EQ(player.surface->getWidth(), 16);
    EXPECT_EQ(player.finished, 1);
}

TEST(Mja, FilesThatAreNotMjaAreRefused)
{
    const std::string good = makeMja(10, false, greyFrames(2, false));
    std::string noRate = good;
    // Zeroes bytes 4 to 7 of an otherwise valid file.
    std::fill(noRate.begin() + 4, noRate.begin() + 8, '\0');
    std::vector<CMjaFrame> badFirst = greyFrames(2, false);
    badFirst[0].color = "junk";
    for (const std::string& bytes :
         { std::string(), std::string("MJ"), std::string("MJA\0\1\0", 6), std::string("OggS") + good, noRate,
           makeMja(10, false, {}), makeMja(10, false, badFirst) }) {
        CPlayer player;
        // open returns true for each input in the list (empty, cut off, wrong header, zeroed
        // bytes, no frames, bad first frame) and leaves the video not playing.
        EXPECT_TRUE(player.open(bytes)) << bytes.size();
        EXPECT_FALSE(player.video.isPlaying());
    }
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

TEST(Mja, PausedTimeDoesNotCount)
{
    CPlayer player;
    ASSERT_FALSE(player.open(makeMja(10, false, greyFrames(10, false))));
    player.at(1000);
    // 150 ms in shows frame 1. The 7850 ms spent paused adds nothing, so 100 ms more of play
    // reaches frame 2.
    EXPECT_PRED3(near, player.at(1150), grey(20), kTolerance);
    player.video.setPaused(true);
    EXPECT_PRED3(near, player.at(9000), grey(20), kTolerance);
    player.video.setPaused(false);
    EXPECT_PRED3(near, player.at(9100), grey(40), kTolerance); // 250 ms of play
    EXPECT_TRUE(player.video.isPlaying());
}

} // namespace
} // namespace velnora::test
