// A game size of 0 is the whole desktop: headless that is the fixed
// 1920 x 1080 desktop, and the game picture takes that size.
#include <gtest/gtest.h>

#include "fs/file_context.h"
#include "fs/file.h"
#include "game_run.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

namespace velnora::test {
namespace {

TEST(DesktopSize, AZeroWidthOrHeightIsTheWholeHeadlessDesktop)
{
    // Width zero, height zero, or both: every case expects the full 1920 by 1080.
    for (const char* size : { "WIDTH=0\nHEIGHT=0\n", "WIDTH=0\nHEIGHT=600\n", "WIDTH=800\nHEIGHT=0\n" }) {
        CTempDir out;
        CGameSetup setup;
        setup.files["system.ini"] = std::string("[WINDOWS]\n") + size + "CHARSET=UTF-8\n";
        // The 8 by 8 red layer at 1900, 1060 shows only on a screen at least 1908 by 1068, so it
        // fails for any smaller fallback size.
        setup.files["main.iet"] = "[lyc id=a width=8 height=8 color=ff0000]\n[lyprop id=a left=1900 top=1060]\n[flip]\n"
                                  "[var name=w system=screen_width]\n[var name=h system=screen_height]\n[stop]\n";
        setup.frames = 3;
        setup.extraArguments = { "--screenshot=2:" + out.str() + "/shot.png" };
        const CGameRun run = runGame(setup);
        EXPECT_EQ(run.var("w"), "1920") << size << run.errors;
        EXPECT_EQ(run.var("h"), "1080") << size;
        CSurface shot;
        CFile file(std::make_shared<CFileContext>());
        // open and load return true on failure, so one ASSERT covers both.
        ASSERT_FALSE(file.open(out.str() + "/shot.png") || CPng().load(shot, file)) << size << run.errors;
        EXPECT_EQ(shot.getWidth(), 1920) << size;
        EXPECT_EQ(shot.getHeight(), 1080) << size;
        // 1904, 1064 lies inside the layer, which covers 1900 to 1907 and 1060 to 1067; the mask
        // drops the top byte and compares the colour only.
        EXPECT_EQ(static_cast<uint32_t>(shot.getPixel({ 1904, 1064 })) & 0xFFFFFFu, 0xFF0000u) << size;
    }
}

} // namespace
} // namespace velnora::test
