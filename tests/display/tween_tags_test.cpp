/*
 * Exercises lytween, lytweendel and the tweenset/endTweenset pair of CTweenTags against a fake
 * context. The fake records reports, history entries, completions and tween ids per layer set. Its
 * stage runs on a fake 640 x 480 renderer, and the fixture puts a committed 10 x 10 layer set
 * named bg on it. Time moves only when a test calls table.update with a time in milliseconds: the
 * first call sets the start, and later calls set the tweened values. The checks then read the
 * displayed object's properties directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/tween_tags.h"
#include "display_fakes.h"

namespace velnora {
namespace {

using test::CFakeMouse;
using test::CFakeRenderer;
using test::makeSurface;
using PARAMS = ITweenTagContext::PARAMS;

// Implements every hook the tag code calls by storing what it is given, so tests can inspect each
// effect afterwards.
class CFakeContext : public ITweenTagContext {
public:
    std::shared_ptr<CFakeRenderer> renderer = std::make_shared<CFakeRenderer>();
    CStage stage { renderer, nullptr, 640, 480 };
    CTweenTable table;
    std::vector<std::pair<int32_t, std::string>> reports;
    std::map<const CLayerSet*, std::set<CTweenTable::ID>> layerTweens;
    std::vector<std::string> completions;
    std::vector<std::pair<std::string, PARAMS>> history;
    std::vector<std::string> removedHistory;
    bool waiting = false;
    bool replaying = false;

    void report(LEVEL level, std::string_view message) override { reports.emplace_back(level, message); }
    CTweenTable& getTweenTable() override { return table; }
    CStage& getStage() override { return stage; }
    void addLayerTweenId(const std::shared_ptr<CLayerSet>& layer, CTweenTable::ID id) override
    {
        // Ids are kept per layer set pointer, so finishLayerTweens can find every tween started on
        // that layer.
        layerTweens[layer.get()].insert(id);
    }
    void finishLayerTweens(const std::shared_ptr<CLayerSet>& layer) override
    {
        // The set is moved out and erased before finishing, so any id added while a tween finishes
        // goes to a fresh entry rather than into the set being walked.
        const auto ids = std::move(layerTweens[layer.get()]);
        layerTweens.erase(layer.get());
        for (const auto id : ids)
            (void)table.finishById(id);
    }
    COMPLETION makeCompletion(int32_t kind, const CScriptBlock& block) override
    {
        static const char* names[] = { "sync", "delete", "event" };
        // kind indexes the three names, so a sync completion for id bg is recorded as sync:bg.
        const std::string text = std::string(names[kind]) + ":" + block.param("id");
        return [this, text, kind] {
            completions.push_back(text);
            // Only a sync completion clears waiting, which beginTweenWait set when the tag asked
            // to wait.
            if (kind == COMPLETION_SYNC)
                waiting = false;
        };
    }
    void beginTweenWait() override { waiting = true; }
    bool isReplaying() const override { return replaying; }
    void recordHistory(const std::string& id, const std::string& tag, const PARAMS& params) override
    {
        // Entries are keyed as id and tag joined by a space, for example bg lyprop.
        history.emplace_back(id + " " + tag, params);
    }
    void removeTweenHistory(const std::string& id) override { removedHistory.push_back(id); }
};

struct TweenTagFixture : ::testing::Test {
    CFakeContext context;
    CTweenTags tags;
    std::shared_ptr<CLayerSet> bg;

    void SetUp() override
    {
        auto layer = std::make_shared<CLayer>(context.renderer, nullptr);
        layer->setSurface(makeSurface(10, 10));
        bg = std::make_shared<CLayerSet>(&context.stage, context.renderer, std::static_pointer_cast<ILayer>(layer));
        context.stage.getRoot()->setChild("bg", bg);
        // Committing makes bg part of the front page before any tag runs.
        context.stage.getRoot()->commit();
    }
    void lytween(const PARAMS& params) { tags.lytween(context, CScriptBlock("lytween", params, 1)); }
    void lytweendel(const PARAMS& params) { tags.lytweendel(context, CScriptBlock("lytweendel", params, 1)); }
};

TEST_F(TweenTagFixture, TweenActsOnScreenAtOnce)
{
    lytween({ { "id", "bg" }, { "param", "left" }, { "from", "10" }, { "to", "110" }, { "time", "100" } });
    EXPECT_EQ(bg->getLeft(), 10.0f) << "from is written at once";
    // getWritable gives bg a separate back page, so the checks below show that a tween moves front
    // and back alike.
    bg->getWritable(); // a separate back page exists
    context.table.update(1000);
    context.table.update(1050);
    // The first update at 1000 starts the clock. At 1050 the tween is half done: 10 + (110 - 10) x
    // 0.5 = 60.
    EXPECT_EQ(bg->getLeft(), 60.0f);
    EXPECT_EQ(bg->getBackDisplayObject()->getLeft(), 60.0f);
    EXPECT_EQ(context.layerTweens[bg.get()].size(), 1u);
}

TEST_F(TweenTagFixture, AlphaAndScaleAreScaled)
{
    // Alpha is given on 0..255 and ends at exactly 1.0. xscale is given in percent, so 50 reads as
    // 0.5 and 200 as 2.0.
    lytween({ { "id", "bg" }, { "param", "alpha" }, { "from", "0" }, { "to", "255" }, { "time", "10" } });
    lytween({ { "id", "bg" }, { "param", "xscale" }, { "from", "50" }, { "to", "200" }, { "time", "10" } });
    EXPECT_EQ(bg->getXScale(), 0.5f);
    context.table.update(0);
    context.table.update(10);
    EXPECT_EQ(bg->getAlpha(), 1.0f) << "exactly 1";
    EXPECT_EQ(bg->getXScale(), 2.0f);
}

TEST_F(TweenTagFixture, DelayAndMsec)
{
    // With no from, the tween starts at the current top of 0, and msec sets the length. update(0)
    // starts it, 499 is still inside the 500 ms delay, 1000 is halfway (50) and 1500 is the end
    // (100).
    lytween({ { "id", "bg" }, { "param", "top" }, { "to", "100" }, { "msec", "1000" }, { "delay", "500" } });
    context.table.update(0);
    context.table.update(499);
    EXPECT_EQ(bg->getTop(), 0.0f);
    context.table.update(1000);
    EXPECT_EQ(bg->getTop(), 50.0f);
    context.table.update(1500);
    EXPECT_EQ(bg->getTop(), 100.0f);
}

TEST_F(TweenTagFixture, LoopWinsOverYoyo)
{
    // loop -1 makes the tween endless and zeroes yoyo. An endless tween is recorded under lytween
    // itself.
    lytween({ { "id", "bg" }, { "param", "left" }, { "to", "10" }, { "time", "10" }, { "loop", "-1" }, { "yoyo", "3" } });
    auto* tween = dynamic_cast<CFloatTween*>(context.table.find(0));
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->getRepeat(), -1);
    EXPECT_EQ(tween->getYoyo(), 0);
    EXPECT_EQ(context.history.back().first, "bg lytween") << "endless tweens record themselves";
}

TEST_F(TweenTagFixture, HistoryRecordsWhereTheTweenRests)
{
    struct Case { PARAMS extra; std::string value; };
    const Case cases[] = {
        { {}, "200" },
        { { { "yoyo", "1" } }, "100" },
        { { { "yoyo", "2" } }, "200" },
        { { { "repeat", "3" } }, "200" },
    };
    for (const Case& c : cases) {
        context.history.clear();
        // Alpha runs from 100 to 200. Plain and repeated tweens rest at to; yoyo 1 ends back at
        // from, and yoyo 2 ends at to again. The entry is recorded as a single lyprop with that
        // resting value.
        PARAMS params { { "id", "bg" }, { "param", "alpha" }, { "from", "100" }, { "to", "200" }, { "time", "10" } };
        params.insert(c.extra.begin(), c.extra.end());
        lytween(params);
        ASSERT_EQ(context.history.size(), 1u);
        EXPECT_EQ(context.history[0].first, "bg lyprop");
        EXPECT_EQ(context.history[0].second, (PARAMS { { "id", "bg" }, { "alpha", c.value } }));
    }
    context.history.clear();
    context.replaying = true;
    // While replaying, no history is recorded.
    lytween({ { "id", "bg" }, { "param", "left" }, { "time", "10" } });
    EXPECT_TRUE(context.history.empty());
}

TEST_F(TweenTagFixture, CompletionKinds)
{
    // Of the four tweens, the first has both sync and delete but reports only sync. The second
    // reports delete, the label one reports event, and sync 0 reports nothing, giving three
    // completions in all. waiting is set at once and cleared by the sync.
    lytween({ { "id", "bg" }, { "param", "left" }, { "time", "10" }, { "sync", "1" }, { "delete", "1" } });
    EXPECT_TRUE(context.waiting);
    lytween({ { "id", "bg" }, { "param", "top" }, { "time", "10" }, { "delete", "1" } });
    lytween({ { "id", "bg" }, { "param", "rotate" }, { "time", "10" }, { "label", "*done" } });
    lytween({ { "id", "bg" }, { "param", "alpha" }, { "time", "10" }, { "sync", "0" } });
    context.table.update(0);
    context.table.update(10);
    EXPECT_FALSE(context.waiting);
    std::multiset<std::string> got(context.completions.begin(), context.completions.end());
    EXPECT_EQ(got, (std::multiset<std::string> { "sync:bg", "delete:bg", "event:bg" }));
}

TEST_F(TweenTagFixture, LytweendelFinishesAtOnce)
{
    lytween({ { "id", "bg" }, { "param", "left" }, { "from", "0" }, { "to", "100" }, { "time", "100" }, { "yoyo", "1" } });
    context.table.update(0);
    // 40 ms into a 100 ms yoyo 1 tween is still the outward half, so finishing now leaves left at
    // from.
    context.table.update(40);
    lytweendel({ { "id", "bg" } });
    EXPECT_EQ(bg->getLeft(), 0.0f) << "yoyo 1 finished in its first half rests at from";
    EXPECT_EQ(context.removedHistory, (std::vector<std::string> { "bg" }));
    context.table.update(50);
    // The finished tween is gone from the table after the next update.
    EXPECT_EQ(context.table.size(), 0u);
}

TEST_F(TweenTagFixture, RegistryObjectsByTilde)
{
    auto named = std::make_shared<CDisplayObject>();
    context.stage.setNamedObject("msg", named);
    // A leading ~ looks the id up among the stage's named objects. Top goes 0 -> 40 over 100 ms,
    // so it is 20 at 50 ms.
    lytween({ { "id", "~msg" }, { "param", "top" }, { "to", "40" }, { "time", "100" } });
    context.table.update(0);
    context.table.update(50);
    EXPECT_EQ(named->getTop(), 20.0f);
    lytweendel({ { "id", "~msg" } });
    // lytweendel finishes the tween at its end value, and the stage keeps no tween ids for msg.
    EXPECT_EQ(named->getTop(), 40.0f);
    EXPECT_TRUE(context.stage.takeTweenIds("msg").empty());
}

TEST_F(TweenTagFixture, RootAndErrors)
{
    // ! targets the root, and from is applied at once.
    lytween({ { "id", "!" }, { "param", "left" }, { "from", "5" }, { "time", "10" } });
    EXPECT_EQ(context.stage.getRoot()->getLeft(), 5.0f);
    lytween({ { "id", "nothing" }, { "param", "left" } });
    lytween({ { "id", "~nothing" }, { "param", "left" } });
    lytweendel({ { "id", "nothing" } });
    // Two unknown ids and one lytweendel of an unknown id give three reports; the first is at
    // level 1 with kLayerNotFound.
    ASSERT_EQ(context.reports.size(), 3u);
    EXPECT_EQ(context.reports[0], std::make_pair(1, std::string(CTweenTags::kLayerNotFound)));
    const size_t before = context.table.size();
    lytween({ { "id", "bg" }, { "param", "width" }, { "to", "3" } });
    EXPECT_EQ(context.table.size(), before) << "an unknown property starts nothing";
    // An unknown property is reported at level 2.
    EXPECT_EQ(context.reports.back().first, 2);
}

TEST_F(TweenTagFixture, BadNumbersDoNotMisbehave)
{
    // from abc and to 1e999 both read as 0, time -50 gives duration 0 and repeat -7 becomes -1.
    lytween({ { "id", "bg" }, { "param", "left" }, { "from", "abc" }, { "to", "1e999" },
                            { "time", "-50" }, { "delay", "99999999999" }, { "repeat", "-7" } });
    auto* tween = dynamic_cast<CFloatTween*>(context.table.find(0));
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->getDuration(), 0u);
    EXPECT_EQ(tween->getRepeat(), -1);
    EXPECT_EQ(bg->getLeft(), 0.0f);
    context.table.update(0);
    context.table.update(5);
    EXPECT_EQ(bg->getLeft(), 0.0f) << "a number past a float reads as 0, never as infinity";
}

TEST_F(TweenTagFixture, TweensetRunsOneAfterAnother)
{
    // Between tweenset and endTweenset, tweens are only collected. endTweenset registers them as
    // one table entry, id 0, tied to bg.
    tags.tweenset(context);
    lytween({ { "id", "bg" }, { "param", "left" }, { "from", "0" }, { "to", "100" }, { "time", "100" } });
    lytween({ { "id", "bg" }, { "param", "top" }, { "from", "0" }, { "to", "100" }, { "time", "100" } });
    EXPECT_EQ(context.table.size(), 0u) << "collected, not registered";
    tags.endTweenset(context);
    EXPECT_FALSE(tags.isCollecting());
    EXPECT_EQ(context.table.size(), 1u);
    EXPECT_EQ(context.layerTweens[bg.get()], (std::set<CTweenTable::ID> { 0 }));
    context.table.update(0);
    context.table.update(50);
    EXPECT_EQ(bg->getLeft(), 50.0f);
    EXPECT_EQ(bg->getTop(), 0.0f);
    // The first tween ends at 100 ms, so at 150 the second one only starts, with top still 0; at
    // 200 it is halfway, at 50.
    context.table.update(150); // the second starts in the frame the first ends
    EXPECT_EQ(bg->getLeft(), 100.0f);
    EXPECT_EQ(bg->getTop(), 0.0f);
    context.table.update(200);
    EXPECT_EQ(bg->getTop(), 50.0f);
    tags.endTweenset(context); // none open: nothing
    EXPECT_EQ(context.table.size(), 1u);
}

} // namespace
} // namespace velnora
