/*
 * Exercises the tween classes against a clock value passed to update, so no real time passes. It
 * covers single tweens with delay, yoyo, repeat, loop delay, lateness, finish and cancel.
 * CTweenQueue runs its tweens one after another, and CTweenTable hands out ids, removes finished
 * tweens, and defers tweens registered from a completion to the next update. Probe captures every
 * value a tween writes and counts its completions, so each check reads what was actually written.
 * update returns true once the tween or container has nothing left to run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tween/tween.h"
#include "tween/tween_queue.h"
#include "tween/tween_table.h"

namespace velnora {
namespace {

// Records every value a tween writes and the completions it runs.
struct Probe {
    std::vector<float> values;
    int completions = 0;

    std::unique_ptr<CFloatTween> tween(double from, double to, uint32_t duration)
    {
        auto t = std::make_unique<CFloatTween>([this](float v) { values.push_back(v); }, from, to, duration);
        t->setCompletion([this] { ++completions; });
        return t;
    }
    // -999 marks that nothing has been written yet; no tween here produces that value.
    float last() const { return values.empty() ? -999.0f : values.back(); }
};

TEST(Tween, DelayHoldsTheStartValue)
{
    Probe probe;
    auto t = probe.tween(0, 100, 1000);
    t->setDelay(500);
    struct Step { uint32_t now; float value; bool finished; };
    // The first update, at 1000, starts the clock. The 500 delay holds the start value until 1500,
    // and the 1000 duration ends at 2500. At 2000 half the duration has passed, giving 50.
    const Step steps[] = {
        { 1000, 0, false }, { 1300, 0, false }, { 1500, 0, false },
        { 2000, 50, false }, { 2250, 75, false }, { 2500, 100, true },
    };
    for (const Step& s : steps) {
        EXPECT_EQ(t->update(s.now), s.finished) << s.now;
        EXPECT_FLOAT_EQ(probe.last(), s.value) << s.now;
    }
    EXPECT_EQ(probe.completions, 1);
    // Done: nothing more is written, the completion does not run again.
    const size_t writes = probe.values.size();
    // A finished tween keeps reporting done. Neither update nor finish writes again or reruns the
    // completion.
    EXPECT_TRUE(t->update(9000));
    t->finish();
    EXPECT_EQ(probe.values.size(), writes);
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, ClockStartingAtZeroIsNotRestarted)
{
    Probe probe;
    auto t = probe.tween(0, 100, 100);
    // The first update starts the clock even when now is 0, so the update at 50 is halfway.
    EXPECT_FALSE(t->update(0));
    EXPECT_FALSE(t->update(50));
    EXPECT_FLOAT_EQ(probe.last(), 50);
    EXPECT_TRUE(t->update(100));
}

TEST(Tween, YoyoGoesThereAndBackAndRestsAtFrom)
{
    Probe probe;
    auto t = probe.tween(0, 100, 100);
    t->setYoyo(1);
    struct Step { uint32_t now; float value; bool finished; };
    // With yoyo 1 the tween turns at 100. From and to swap, and the write at 100 is the new from,
    // 100. It then runs back to 0 by 200.
    const Step steps[] = {
        { 0, 0, false }, { 50, 50, false }, { 100, 100, false }, // turn: writes the new from
        { 150, 50, false }, { 175, 25, false }, { 200, 0, true },
    };
    for (const Step& s : steps) {
        EXPECT_EQ(t->update(s.now), s.finished) << s.now;
        EXPECT_FLOAT_EQ(probe.last(), s.value) << s.now;
    }
    EXPECT_TRUE(t->isReversed());
}

TEST(Tween, FinishDuringAYoyoEndsWhereItStarted)
{
    struct Case { uint32_t finishAt; int32_t yoyo; float expected; };
    // In these cases, finish writes where the remaining turns would end. One turn left ends at the
    // original from, and two turns or none end at to. At 150 the turn has already happened, so to
    // is now 0.
    const Case cases[] = {
        { 50, 1, 0 },    // first half of yoyo 1: one turn left
        { 150, 1, 0 },   // second half: to is now the original from
        { 50, 2, 100 },  // two turns left end at to
        { 50, 0, 100 },
    };
    for (const Case& c : cases) {
        Probe probe;
        auto t = probe.tween(0, 100, 100);
        t->setYoyo(c.yoyo);
        for (uint32_t now = 0; now <= c.finishAt; now += 50)
            t->update(now);
        t->finish();
        EXPECT_FLOAT_EQ(probe.last(), c.expected) << c.finishAt << " yoyo " << c.yoyo;
        // finish runs the completion exactly once, whichever case applies.
        EXPECT_EQ(probe.completions, 1);
        EXPECT_TRUE(t->isDone());
    }
}

TEST(Tween, RepeatRestartsFromTheStartValue)
{
    Probe probe;
    auto t = probe.tween(0, 100, 100);
    t->setRepeat(1);
    EXPECT_FALSE(t->update(0));
    // At 100 the first cycle ends and the second starts within the same call, writing the start
    // value again.
    EXPECT_FALSE(t->update(100)); // second cycle begins at 100
    EXPECT_FLOAT_EQ(probe.last(), 0);
    EXPECT_FALSE(t->update(160));
    EXPECT_FLOAT_EQ(probe.last(), 60);
    EXPECT_TRUE(t->update(200));
    EXPECT_FLOAT_EQ(probe.last(), 100);
}

TEST(Tween, LatenessCarriesIntoTheNextCycle)
{
    struct Case { uint32_t lateFrame; uint32_t loopDelay; float value; const char* why; };
    // A cycle done at 100 but updated at 130 is 30 late, so the new cycle counts from 100 and
    // shows 30. A loop delay of 20 absorbs 20 of the lateness, leaving 10. At 250 a whole further
    // cycle would already be over, so the tween restarts at 250 and shows 0, or still holds 0
    // while it waits out a 40 loop delay.
    const Case cases[] = {
        { 130, 0, 30, "30 ms late: the new cycle began at 100" },
        { 130, 20, 10, "with a loop delay the lateness is taken off it" },
        { 250, 0, 0, "late by more than a duration: starts fresh at now" },
        { 250, 40, 0, "fresh start waits for the loop delay" },
    };
    for (const Case& c : cases) {
        Probe probe;
        auto t = probe.tween(0, 100, 100);
        // A repeat of -1 never runs out. The setters return the tween, so they chain.
        t->setRepeat(-1).setLoopDelay(c.loopDelay);
        t->update(0);
        EXPECT_FALSE(t->update(c.lateFrame));
        EXPECT_FLOAT_EQ(probe.last(), c.value) << c.why;
    }
}

TEST(Tween, FreshCycleAfterLongLatenessRunsItsFullDuration)
{
    Probe probe;
    auto t = probe.tween(0, 100, 100);
    t->setRepeat(1).setLoopDelay(40);
    t->update(0);
    t->update(250);      // next cycle: 290..390
    t->update(340);
    EXPECT_FLOAT_EQ(probe.last(), 50);
    // The fresh cycle runs its full 100 from 290: it is still running at 389 and done at 390.
    EXPECT_FALSE(t->update(389));
    EXPECT_TRUE(t->update(390));
}

TEST(Tween, ForeverNeverFinishesByItself)
{
    Probe probe;
    auto t = probe.tween(0, 10, 10);
    t->setYoyo(-1);
    for (uint32_t now = 0; now < 10000; now += 7)
        ASSERT_FALSE(t->update(now));
    EXPECT_EQ(t->getYoyo(), -1);
    t->cancel();
    // After cancel, the next update reports done without running the completion.
    EXPECT_TRUE(t->update(10001));
    EXPECT_EQ(probe.completions, 0);
}

TEST(Tween, CancelWritesNothing)
{
    Probe probe;
    auto t = probe.tween(0, 100, 100);
    t->update(0);
    t->update(40);
    t->cancel();
    // finish after cancel writes nothing, so the last value stays 40.
    t->finish();
    EXPECT_FLOAT_EQ(probe.last(), 40);
    EXPECT_EQ(probe.completions, 0);
}

TEST(Tween, IntegerInstanceTruncatesTowardZero)
{
    std::vector<int32_t> values;
    CIntTween t([&](int32_t v) { values.push_back(v); }, 0, -3, 2);
    t.update(0);
    t.update(1); // -1.5
    // The halfway value -1.5 is truncated toward zero, giving -1, not -2.
    EXPECT_EQ(values.back(), -1);
    CIntTween huge([&](int32_t v) { values.push_back(v); }, 0, 1e12, 10);
    huge.update(0);
    huge.update(5);
    // Half of 1e12 is far beyond the int32 range, so the written value is clamped to INT32_MAX.
    EXPECT_EQ(values.back(), INT32_MAX);
}

TEST(Tween, ZeroDurationWritesTheEnd)
{
    Probe probe;
    auto t = probe.tween(3, 7, 0);
    EXPECT_FALSE(t->update(10)); // now == start: from
    EXPECT_TRUE(t->update(11));
    // With zero duration, the first later frame writes to and finishes.
    EXPECT_FLOAT_EQ(probe.last(), 7);
}

TEST(TweenQueue, RunsOneAfterAnotherInTheSameCall)
{
    Probe a;
    Probe b;
    CTweenQueue queue;
    queue.push(a.tween(0, 10, 100));
    queue.push(b.tween(20, 30, 100));
    EXPECT_FALSE(queue.update(0));
    // A single call ends a and starts b, which writes its from value, 20.
    EXPECT_FALSE(queue.update(100)); // a ends, b starts at 100
    EXPECT_FLOAT_EQ(a.last(), 10);
    EXPECT_FLOAT_EQ(b.last(), 20);
    EXPECT_FALSE(queue.update(150));
    EXPECT_FLOAT_EQ(b.last(), 25);
    EXPECT_TRUE(queue.update(200));
    EXPECT_TRUE(queue.empty());
    // An empty queue reports done at once.
    EXPECT_TRUE(CTweenQueue().update(0));
}

TEST(TweenQueue, FinishRunsEveryCompletionInOrder)
{
    std::vector<int> order;
    CTweenQueue queue;
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_unique<CFloatTween>([](float) { }, 0, 1, 10);
        t->setCompletion([&order, i] { order.push_back(i); });
        queue.push(std::move(t));
    }
    // finish completes every queued tween in push order, even those that never started, and
    // empties the queue.
    queue.finish();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE(queue.empty());
}

TEST(TweenQueue, CancelDropsEverything)
{
    Probe a;
    CTweenQueue queue;
    queue.push(a.tween(0, 10, 100));
    queue.cancel();
    EXPECT_TRUE(queue.empty());
    // cancel drops every tween without running a completion.
    EXPECT_EQ(a.completions, 0);
    EXPECT_TRUE(queue.update(0));
}

TEST(TweenTable, IdsCountFromZeroAndFinishedTweensAreRemoved)
{
    CTweenTable table;
    Probe probe;
    EXPECT_EQ(table.registerTween(probe.tween(0, 1, 100)), 0u);
    EXPECT_EQ(table.registerTween(probe.tween(0, 1, 200)), 1u);
    table.update(0);
    // Ids start at 0. At 100 the first tween ends and is removed within that same update.
    table.update(100);
    EXPECT_FALSE(table.contains(0));
    EXPECT_TRUE(table.contains(1));
    EXPECT_EQ(probe.completions, 1);
    // finishById completes a tween at once and returns false for an id it does not hold. The
    // finished tween is gone after the next update.
    EXPECT_TRUE(table.finishById(1));
    EXPECT_EQ(probe.completions, 2);
    EXPECT_FALSE(table.finishById(7));
    table.update(101);
    EXPECT_EQ(table.size(), 0u);
}

TEST(TweenTable, TweenStartedByACompletionRunsNextFrame)
{
    CTweenTable table;
    Probe follow;
    CTweenTable::ID followId = 999;
    auto first = std::make_unique<CFloatTween>([](float) { }, 0, 1, 100);
    first->setCompletion([&] {
        followId = table.registerTween(follow.tween(5, 6, 100));
        // It already exists for finishById and lookups.
        EXPECT_TRUE(table.contains(followId));
    });
    table.registerTween(std::move(first));
    table.update(0);
    table.update(100);
    EXPECT_EQ(followId, 1u);
    // The follow tween was registered during the update at 100, so it is not run in that frame. It
    // starts at 116 by writing from, and at 166 it is half done: 5.5.
    EXPECT_TRUE(follow.values.empty()); // not run in the frame it was registered
    table.update(116);
    EXPECT_FLOAT_EQ(follow.last(), 5); // starts now: from
    table.update(166);
    EXPECT_FLOAT_EQ(follow.last(), 5.5f);
}

TEST(TweenTable, FinishByIdReachesTheSecondaryTable)
{
    CTweenTable table;
    Probe follow;
    auto first = std::make_unique<CFloatTween>([](float) { }, 0, 1, 10);
    first->setCompletion([&] {
        const CTweenTable::ID id = table.registerTween(follow.tween(0, 9, 100));
        // finishById also finds a tween registered during the current update and finishes it at
        // once, writing 9 and running its completion.
        EXPECT_TRUE(table.finishById(id));
    });
    table.registerTween(std::move(first));
    table.update(0);
    table.update(10);
    EXPECT_FLOAT_EQ(follow.last(), 9);
    EXPECT_EQ(follow.completions, 1);
    table.update(20);
    EXPECT_EQ(table.size(), 0u);
}

TEST(TweenTable, CancelAndClear)
{
    CTweenTable table;
    Probe probe;
    const auto id = table.registerTween(probe.tween(0, 1, 100));
    table.registerTween(probe.tween(0, 1, 100));
    // cancelById removes the tween without running its completion.
    EXPECT_TRUE(table.cancelById(id));
    table.update(0);
    EXPECT_FALSE(table.contains(id));
    EXPECT_EQ(table.size(), 1u);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(probe.completions, 0);
    // Ids keep counting after clear, so the next one is 2.
    EXPECT_EQ(table.registerTween(probe.tween(0, 1, 1)), 2u);
}

TEST(TweenTable, ClearFromACompletionIsSafe)
{
    CTweenTable table;
    Probe probe;
    auto first = std::make_unique<CFloatTween>([](float) { }, 0, 1, 10);
    // The completion clears the table during the update that runs it. The 20 other tweens are gone
    // afterwards and the table ends empty.
    first->setCompletion([&] { table.clear(); });
    for (int i = 0; i < 20; ++i)
        table.registerTween(probe.tween(0, 1, 100));
    table.registerTween(std::move(first));
    table.update(0);
    table.update(10);
    table.update(20);
    EXPECT_EQ(table.size(), 0u);
}

} // namespace
} // namespace velnora
