// CTheora on files encoded by the test: pictures at their times, the end and
// its handler, looping, a foreign stream, dropping when far behind, and
// files it must refuse without hanging.
#include "video/theora.h"

#include "fs/memory_file.h"
#include "gfx/memory_surface.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

// Full-range colours far apart, and their pictures (0xAARRGGBB).
constexpr CYcbcr kRed { 76, 85, 255 };
constexpr CYcbcr kGreen { 150, 44, 21 };
constexpr CYcbcr kBlue { 29, 255, 107 };
constexpr CYcbcr kGrey { 128, 128, 128 };
constexpr uint32_t kRedPixel = 0xFFFE0000u;
constexpr uint32_t kGreenPixel = 0xFF00FF01u;
constexpr uint32_t kBluePixel = 0xFF0000FEu;
constexpr int kTolerance = 6;

struct CPlayer {
    uint32_t now = 1000;
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    CTheora video { [this] { return now; } };
    int finished = 0;

    bool open(const std::string& bytes, bool loop = false)
    {
        video.setFinishHandler([this] { ++finished; });
        return video.open(surface, std::make_shared<CMemoryFile>(CMemory::copyOf(bytes), "clip.ogv"), loop);
    }
    uint32_t at(uint32_t time)
    {
        now = time;
        video.update();
        return static_cast<uint32_t>(surface->getPixel({ 5, 5 }));
    }
};

CTheoraSpec threeColours()
{
    CTheoraSpec spec;
    spec.frames = { kRed, kGreen, kBlue };
    return spec;
}

TEST(Theora, FramesShowAtTheirTimesAndTheEndRunsTheHandlerOnce)
{
    CPlayer player;
    ASSERT_FALSE(player.open(encodeTheora(threeColours())));
    EXPECT_EQ(player.surface->getWidth(), 64);
    EXPECT_EQ(player.surface->getHeight(), 48);
    EXPECT_FLOAT_EQ(player.video.frameDuration(), 100.0f);
    EXPECT_TRUE(player.video.isPlaying());
    // The clock starts at the first update, not at open.
    player.now = 5000;
    EXPECT_PRED3(near, player.at(5000), kRedPixel, kTolerance);
    EXPECT_PRED3(near, player.at(5099), kRedPixel, kTolerance);
    EXPECT_PRED3(near, player.at(5100), kGreenPixel, kTolerance);
    EXPECT_PRED3(near, player.at(5250), kBluePixel, kTolerance);
    EXPECT_TRUE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 0);
    EXPECT_PRED3(near, player.at(5300), kBluePixel, kTolerance);
    EXPECT_FALSE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 1);
    EXPECT_PRED3(near, player.at(6000), kBluePixel, kTolerance);
    EXPECT_EQ(player.finished, 1);
}

TEST(Theora, LoopContinuesPastTheEndWithoutRestartingItsClock)
{
    CPlayer player;
    ASSERT_FALSE(player.open(encodeTheora(threeColours()), true));
    const uint32_t expected[] = { kRedPixel, kGreenPixel, kBluePixel };
    for (int32_t frame = 0; frame < 10; ++frame)
        EXPECT_PRED3(near, player.at(1000 + 100 * frame + 50), expected[frame % 3], kTolerance) << frame;
    EXPECT_TRUE(player.video.isPlaying());
    EXPECT_EQ(player.finished, 0);
    EXPECT_GE(player.video.decodedCount(), 9);
}

TEST(Theora, OtherStreamsOfTheFileAreIgnored)
{
    CTheoraSpec spec = threeColours();
    spec.otherStream = true;
    CPlayer player;
    ASSERT_FALSE(player.open(encodeTheora(spec)));
    EXPECT_PRED3(near, player.at(1000), kRedPixel, kTolerance);
    EXPECT_PRED3(near, player.at(1100), kGreenPixel, kTolerance);
    EXPECT_PRED3(near, player.at(1200), kBluePixel, kTolerance);
}

TEST(Theora, FarBehindJumpsAheadAndDecodesOnlyKeyFrames)
{
    // 30 frames per second, a key frame every 15; each group its own colour.
    CTheoraSpec spec;
    spec.fpsNumerator = 30;
    spec.keyframeInterval = 15;
    const CYcbcr groups[] = { kRed, kGreen, kBlue, kGrey };
    for (int32_t i = 0; i < 60; ++i)
        spec.frames.push_back(groups[i / 15]);
    CPlayer player;
    ASSERT_FALSE(player.open(encodeTheora(spec)));
    player.video.setDelayMargin(100);
    EXPECT_PRED3(near, player.at(1000), kRedPixel, kTolerance);
    // A stall of 1.5 s: one update jumps by at most a second of frames (30),
    // dropping up to the key frame of the third group.
    EXPECT_PRED3(near, player.at(2500), kBluePixel, kTolerance);
    EXPECT_EQ(player.video.requestedCount(), 32);
    EXPECT_GE(player.video.decodedCount(), 31); // 32 once the next is decoded ahead
    EXPECT_LE(player.video.decodedCount(), 32);
    // Without a margin the same stall plays every frame, one per update.
    CPlayer late;
    ASSERT_FALSE(late.open(encodeTheora(spec)));
    EXPECT_PRED3(near, late.at(1000), kRedPixel, kTolerance);
    EXPECT_PRED3(near, late.at(2500), kRedPixel, kTolerance);
    EXPECT_LE(late.video.decodedCount(), 2);
}

TEST(Theora, BadFilesAreRefused)
{
    const std::string good = encodeTheora(threeColours());
    std::vector<std::string> packets = oggPackets(good);
    ASSERT_GE(packets.size(), 4u);
    auto withInfo = [&](auto edit) {
        std::vector<std::string> copy = packets;
        edit(copy[0]);
        return pageOgg(copy);
    };
    auto put16 = [](std::string& s, size_t at, uint32_t v) {
        s[at] = static_cast<char>(v >> 8);
        s[at + 1] = static_cast<char>(v);
    };
    auto put24 = [](std::string& s, size_t at, uint32_t v) {
        s[at] = static_cast<char>(v >> 16);
        s[at + 1] = static_cast<char>(v >> 8);
        s[at + 2] = static_cast<char>(v);
    };
    struct CCase {
        const char* name;
        std::string bytes;
    };
    const CCase cases[] = {
        { "empty", "" },
        { "not ogg", std::string(5000, 'x') },
        { "headers cut short", good.substr(0, 200) },
        { "picture larger than its frame", withInfo([&](std::string& info) { put24(info, 14, 5000); }) },
        { "picture over 8192", withInfo([&](std::string& info) {
              put16(info, 10, 600); // 9600 pixels of macroblocks
              put16(info, 12, 600);
              put24(info, 14, 9000);
              put24(info, 17, 9000);
          }) },
        { "no frame rate", withInfo([&](std::string& info) { std::fill(info.begin() + 22, info.begin() + 26, 0); }) },
    };
    for (const CCase& c : cases) {
        CPlayer player;
        EXPECT_TRUE(player.open(c.bytes)) << c.name;
        EXPECT_FALSE(player.video.isPlaying()) << c.name;
        player.at(2000); // nothing to do, nothing to wait for
    }
    // The repaged good file still plays: the edits above are what it refuses.
    CPlayer repaged;
    EXPECT_FALSE(repaged.open(pageOgg(packets)));
}

TEST(Theora, TruncatedDataEndsTheVideoAndCloseNeverHangs)
{
    CTheoraSpec spec;
    for (int32_t i = 0; i < 30; ++i)
        spec.frames.push_back(i < 15 ? kRed : kGreen);
    const std::string bytes = encodeTheora(spec);
    CPlayer cut;
    ASSERT_FALSE(cut.open(bytes.substr(0, bytes.size() - 30))); // the last page cut short
    cut.at(1000);
    cut.at(10000);
    for (uint32_t t = 10000; t < 14000 && cut.video.isPlaying(); t += 100)
        cut.at(t);
    EXPECT_FALSE(cut.video.isPlaying());
    EXPECT_EQ(cut.finished, 1);
    // Closing while the thread waits for the next request.
    CPlayer open;
    ASSERT_FALSE(open.open(bytes, true));
    open.at(1000);
    open.video.close();
    EXPECT_FALSE(open.video.isPlaying());
}

} // namespace
} // namespace velnora::test

namespace velnora::test {
namespace {

// The hide, backlog and avoid modes hold the videos: time paused does not count.
TEST(Theora, PausedTimeDoesNotCount)
{
    CPlayer player;
    CTheoraSpec spec;
    spec.frames = { { 76, 85, 255 }, { 150, 44, 21 }, { 29, 255, 107 } };
    ASSERT_FALSE(player.open(encodeTheora(spec)));
    EXPECT_PRED3(near, player.at(1000), 0xFFFE0000u, 6);
    player.now = 1050;
    player.video.setPaused(true);
    EXPECT_PRED3(near, player.at(5000), 0xFFFE0000u, 6);
    player.video.setPaused(false);
    EXPECT_PRED3(near, player.at(5040), 0xFFFE0000u, 6); // 90 ms of play
    EXPECT_PRED3(near, player.at(5060), 0xFF00FF01u, 6); // 110 ms
    EXPECT_EQ(player.finished, 0);
}

} // namespace
} // namespace velnora::test
