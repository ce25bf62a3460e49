// A full-window video takes its time from what its sound has played: when
// the output plays slower than the frame clock runs, the pictures wait.
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/soft/software_renderer.h"
#include "platform/audio/headless_audio_device.h"
#include "platform/video/ffmpeg_player.h"
#include "support/temp_dir.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velnora::test {
namespace {

TEST(FfmpegPlayer, PicturesFollowTheSoundWhenTheOutputRunsSlow)
{
    // Red for 300 ms, then green, with a tone all along.
    CTheoraSpec spec;
    spec.frames = { { 76, 85, 255 }, { 76, 85, 255 }, { 76, 85, 255 },
                    { 150, 44, 21 }, { 150, 44, 21 }, { 150, 44, 21 } };
    spec.tone = 0.5f;
    CTempDir dir;
    dir.write("movie.ogv", encodeTheora(spec));
    CCurrentDir here(dir.path());

    auto renderer = std::make_shared<CSoftwareRenderer>();
    ASSERT_FALSE(renderer->initialize(64, 48));
    headless::CHeadlessAudioDevice audio;
    uint32_t now = 1000;
    std::string log;
    CFfmpegPlayer player(std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()), &audio,
                         [&] { return now; }, renderer, [&](const std::string& line) { log += line; });
    player.play("movie.ogv", 1000);
    ASSERT_TRUE(player.isPlaying()) << log;

    // The frame clock runs at full speed, the output at half speed.
    int frame = 0;
    auto runTo = [&](int last) {
        for (; frame <= last; ++frame) {
            now = 1000 + static_cast<uint32_t>(frame * 16);
            audio.update(1000 + static_cast<uint32_t>(frame * 8));
            player.advance();
        }
        player.render();
        const uint32_t pixel = static_cast<uint32_t>(renderer->backBuffer().getPixel({ 32, 24 }));
        return std::pair<int, int>((pixel >> 16) & 0xff, (pixel >> 8) & 0xff);
    };
    // 480 ms of frames, 240 ms of sound: still red.
    const auto [red1, green1] = runTo(30);
    EXPECT_GT(red1, 200);
    EXPECT_LT(green1, 60);
    // 960 ms of frames, 480 ms of sound: green.
    const auto [red2, green2] = runTo(60);
    EXPECT_LT(red2, 60);
    EXPECT_GT(green2, 200);
}

} // namespace
} // namespace velnora::test
