// Frame pacing on a fake millisecond clock: sleeps, the carried fraction,
// dropped renders when behind, and the restart after a stall.
#include <gtest/gtest.h>

#include <vector>

#include "app/launcher/fps.h"
#include "host/clock.h"

namespace velnora::test {
namespace {

// Time stands still until a test writes now, which is how the sleep callback in
// SixHundredFramesTakeTenSeconds makes sleeping cost time.
class CFakeClock : public host::IClock {
public:
    uint32_t timeGetTime() override { return now; }
    int64_t unixTime() override { return 0; }
    uint32_t now = 1000;
};

// One call to pace with its expected decision and, when it sleeps, the time handed to woke, so
// that any oversleep reaches the next frame.
struct CPaceStep {
    uint32_t now;
    bool render;
    uint32_t sleep;
    uint32_t woke; // the clock after the sleep (when sleep > 0)
};

struct CPaceCase {
    const char* name;
    std::vector<CPaceStep> steps;
};

TEST(Fps, PacingDecisions)
{
    // With a period of 1000 / 60 = 16.67 ms, the expected sleep is the period plus the carried
    // fraction minus the time since the last wake, floored. At 1005 that is 16.67 - 5 = 11.67, so
    // 11 with 0.67 carried, and at 1021 it is 16.67 + 0.67 - 5 = 12.33, so 12. Waking at 1018
    // instead of 1016 leaves 16.67 + 0.67 - 2 - 5 = 10.33, so 10. When behind, the deadlines
    // 1016.67, 1033.33 and 1050 still advance one period per frame, so 1042 has 8 ms to spare. The
    // wrap case wakes at 0 because 0xFFFFFFF5 + 11 overflows 32 bits.
    const CPaceCase cases[] = {
        { "first frame renders at once", { { 1000, true, 0, 0 } } },
        { "ahead: whole milliseconds of sleep, the fraction carried",
            { { 1000, true, 0, 0 }, { 1005, true, 11, 1016 }, { 1021, true, 12, 1033 },
                // 16.67 + 0.33 - 5 in single precision is just under 12
                { 1038, true, 11, 1049 } } },
        { "oversleeping is taken from the next frame",
            { { 1000, true, 0, 0 }, { 1005, true, 11, 1018 }, { 1023, true, 10, 1033 } } },
        { "less than a millisecond to go: no sleep", { { 1000, true, 0, 0 }, { 1016, true, 0, 0 },
                                                          { 1017, true, 16, 1033 } } },
        // a 40 ms frame: two frames update without rendering, then the schedule catches up
        { "behind: renders dropped, never updates", { { 1000, true, 0, 0 }, { 1040, false, 0, 0 },
                                                        { 1041, false, 0, 0 }, { 1042, true, 8, 1050 } } },
        { "a stall of a second starts afresh", { { 1000, true, 0, 0 }, { 1040, false, 0, 0 },
                                                   { 2000, true, 0, 0 }, { 2005, true, 11, 2016 } } },
        { "just under a second is still caught up", { { 1000, true, 0, 0 }, { 1999, false, 0, 0 } } },
        { "the clock wrapping around", { { 0xFFFFFFF0u, true, 0, 0 }, { 0xFFFFFFF5u, true, 11, 0 } } },
    };
    for (const CPaceCase& c : cases) {
        CFps fps;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const CPaceStep& step = c.steps[i];
            const CFps::CDecision decision = fps.pace(step.now);
            EXPECT_EQ(decision.render, step.render) << c.name << ", frame " << i;
            EXPECT_EQ(decision.sleep, step.sleep) << c.name << ", frame " << i;
            // frameTime reports the time passed to the latest pace, including frames that were not
            // rendered.
            EXPECT_EQ(fps.frameTime(), step.now) << c.name << ", frame " << i;
            if (decision.sleep > 0)
                fps.woke(step.now, step.woke);
        }
    }
}

TEST(Fps, NoLimitWhileSkippingThenAFreshSchedule)
{
    CFps fps;
    fps.pace(1000);
    fps.setNoLimit(true);
    for (uint32_t now : { 1001u, 1002u, 1003u }) {
        const CFps::CDecision decision = fps.pace(now);
        EXPECT_TRUE(decision.render);
        EXPECT_EQ(decision.sleep, 0u);
    }
    fps.setNoLimit(false);
    EXPECT_EQ(fps.pace(1004).sleep, 0u) << "the first limited frame takes its time as the reference";
    // 1006 is 2 ms after the new reference, so 16.67 - 2 = 14.67, which floors to 14.
    EXPECT_EQ(fps.pace(1006).sleep, 14u);
}

TEST(Fps, ZeroFramesASecondMeansSixty)
{
    EXPECT_FLOAT_EQ(CFps(0).period(), 1000.0f / 60.0f);
    EXPECT_FLOAT_EQ(CFps(30).period(), 1000.0f / 30.0f);
}

// Whole runs of wait() on the fake clock, where a sleep moves the clock.
struct CRunCase {
    const char* name;
    uint32_t update; // milliseconds each update takes
    uint32_t render; // and each render
    uint32_t oversleep; // added to every sleep
    uint32_t expectedSpan; // clock after 600 frames, minus the start
    int expectedRendered;
};

TEST(Fps, SixHundredFramesTakeTenSeconds)
{
    // The first frame does not wait, so 599 periods of 16.67 ms make 9983.3 ms; adding the last
    // frame's 1 ms update and 1 ms render gives 9985. An overrun is taken from the next sleep, so
    // the span does not change. Renders of 25 ms outlast the period, so about every other render
    // is dropped.
    const CRunCase cases[] = {
        { "light frames", 1, 1, 0, 9985, 600 },
        { "sleeps that overrun by a millisecond", 1, 1, 1, 9985, 600 },
        { "renders of 25 ms: every other frame drawn, time kept", 1, 25, 0, 10000, 300 },
    };
    for (const CRunCase& c : cases) {
        CFakeClock clock;
        CFps fps;
        int rendered = 0;
        std::vector<uint32_t> sleeps;
        const uint32_t start = clock.now;
        for (int frame = 0; frame < 600; ++frame) {
            const bool render = fps.wait(clock, [&](uint32_t ms) {
                sleeps.push_back(ms);
                clock.now += ms + c.oversleep;
            });
            clock.now += c.update + (render ? c.render : 0);
            rendered += render;
        }
        EXPECT_NEAR(static_cast<double>(clock.now - start), c.expectedSpan, 20.0) << c.name;
        EXPECT_NEAR(rendered, c.expectedRendered, 5) << c.name;
    }
}

} // namespace
} // namespace velnora::test
