/*
 * Checks how CVirtualClock turns frame numbers into millisecond readings, and that setting the
 * time or the frame changes what timeGetTime reports.
 */
#include <gtest/gtest.h>

#include "platform/headless/virtual_clock.h"

namespace velnora::headless {
namespace {

TEST(VirtualClock, FrameTimes)
{
    // Pairs are a frame and its expected reading. The table fits 1000 + frame * 1000 / 60,
    // truncated: frame 59 gives 1983. Negative frames read 1000, and the last frame passes 32 bits
    // and wraps to 987.
    const std::pair<int64_t, uint32_t> cases[] = {
        { 0, 1000 }, { 1, 1016 }, { 2, 1033 }, { 3, 1050 }, { 59, 1983 }, { 60, 2000 }, { 61, 2016 },
        { 216000, 3601000 }, { -5, 1000 }, { 257698037, 987 }, // about 49.7 days: wraps like the system timer
    };
    for (auto [frame, time] : cases)
        EXPECT_EQ(CVirtualClock::frameTime(frame), time) << frame;
}

TEST(VirtualClock, RunnerSetsFramesAndTimes)
{
    CVirtualClock clock;
    EXPECT_EQ(clock.timeGetTime(), 1000u);
    clock.nextFrame();
    EXPECT_EQ(clock.frame(), 1);
    EXPECT_EQ(clock.timeGetTime(), 1016u);
    clock.setTime(5000);
    EXPECT_EQ(clock.timeGetTime(), 5000u);
    clock.setFrame(120);
    EXPECT_EQ(clock.timeGetTime(), 3000u);
    EXPECT_EQ(clock.timeGetTime(), 3000u); // reading never advances it
}

} // namespace
} // namespace velnora::headless
