// A full-window video reads only its own file: playlist formats that name
// other files or addresses (concat, HLS) do not get to open them.
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/soft/software_renderer.h"
#include "platform/video/ffmpeg_player.h"
#include "support/temp_dir.h"
#include "video_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velnora::test {
namespace {

TEST(FfmpegPlayer, APlaylistDoesNotOpenTheFilesItNames)
{
    CTheoraSpec spec;
    spec.frames = { { 76, 85, 255 }, { 76, 85, 255 } };
    CTempDir dir;
    dir.write("other.ogv", encodeTheora(spec));
    dir.write("list.ffconcat", "ffconcat version 1.0\nfile other.ogv\n");
    dir.write("list.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                           "#EXTINF:0.2,\nother.ogv\n#EXT-X-ENDLIST\n");
    CCurrentDir here(dir.path());

    auto renderer = std::make_shared<CSoftwareRenderer>();
    ASSERT_FALSE(renderer->initialize(64, 48));
    std::string log;
    CFfmpegPlayer player(std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()), nullptr,
                         [] { return 1000u; }, renderer, [&](const std::string& line) { log += line + "\n"; });
    // the file itself plays
    player.play("other.ogv", 1000);
    EXPECT_TRUE(player.isPlaying()) << log;
    player.stop();
    for (const char* playlist : { "list.ffconcat", "list.m3u8" }) {
        SCOPED_TRACE(playlist);
        player.play(playlist, 1000);
        EXPECT_FALSE(player.isPlaying());
        player.stop();
    }
}

} // namespace
} // namespace velnora::test
