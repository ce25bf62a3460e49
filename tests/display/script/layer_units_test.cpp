// Layer properties, frame-animation timing and the layer history, without an engine.
#include <gtest/gtest.h>

#include "display/script/animation_layer.h"
#include "display/script/layer_history.h"
#include "display/script/layer_properties.h"
#include "bytes/serializer/serializer.h"

namespace velnora {
namespace {

TEST(LayerProperties, AbsentParametersLeaveThePropertyAloneAndConversionsApply)
{
    CDisplayObject object;
    // Set beforehand so that a parameter list without left can be seen to leave it at 5.
    object.setLeft(5);
    // Values arrive as strings. Alpha 0 to 255 becomes 0 to 1, so 128 gives 128/255. xscale is a
    // percentage, so 50 gives 0.5.
    layer_params::applyProperties(object, { { "alpha", "128" }, { "xscale", "50" }, { "clip", "1,2,3" },
                                            { "visible", "false" }, { "layermode", "overlay" } });
    EXPECT_FLOAT_EQ(object.getLeft(), 5.0f);
    EXPECT_FLOAT_EQ(object.getAlpha(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(object.getXScale(), 0.5f);
    EXPECT_EQ(object.getClip().width, 0.0f); // three numbers: ignored
    EXPECT_TRUE(object.isVisible());        // only "0" is false
    // layermode overlay gives 0 here and screen gives 4 below.
    EXPECT_EQ(object.getLayerMode(), 0);
    layer_params::applyProperties(object, { { "clip", "1,2,3,4" }, { "layermode", "screen" }, { "visible", "0" } });
    // With four numbers the third is the width: "1,2,3,4" gives width 3.
    EXPECT_EQ(object.getClip().width, 3.0f);
    EXPECT_EQ(object.getLayerMode(), 4);
    EXPECT_FALSE(object.isVisible());
}

// A fixed 8 x 8 display object, so frames have a size without any picture behind them.
class CFrame : public CDisplayObject {
public:
    float getWidth() const override { return 8; }
    float getHeight() const override { return 8; }
};

TEST(AnimationLayer, TwoCyclesThenTheSecondFrameStays)
{
    uint32_t now = 1000;
    // The animation reads time only through this clock, so the test sets now by hand before each
    // advance().
    CAnimationLayer animation([&] { return now; });
    animation.setFrames(std::make_shared<CFrame>());
    animation.setFrame(500, std::make_shared<CFrame>());
    // The null frame at 1000 ends the cycle, making one cycle 1000 ms long with frames at keys 0
    // and 500.
    animation.setFrame(1000, nullptr);
    animation.setLoop(1);
    // Started at 1000, the animation shows key 0 until 1499 and key 500 from 1500. With setLoop(1)
    // it returns to 0 at 2000 for a second cycle. From 3000 on the last frame, 500, stays, even at
    // 9000.
    const struct {
        uint32_t at;
        int32_t key;
    } steps[] = { { 1000, 0 }, { 1499, 0 }, { 1500, 500 }, { 1999, 500 }, { 2000, 0 },
                  { 2500, 500 }, { 3000, 500 }, { 9000, 500 } };
    for (const auto& step : steps) {
        now = step.at;
        animation.advance();
        EXPECT_EQ(animation.getCurrentKey(), step.key) << "at " << step.at;
    }
    EXPECT_TRUE(animation.isFinished());
}

TEST(AnimationLayer, EndlessLoopSurvivesALongStallAndAnEndMarkerAtZero)
{
    uint32_t now = 0;
    CAnimationLayer animation([&] { return now; });
    animation.setFrames(std::make_shared<CFrame>());
    animation.setFrame(10, std::make_shared<CFrame>());
    animation.setFrame(20, nullptr);
    animation.advance();
    // 2000000015 mod 20 is 15, past key 10 and before the end at 20, so frame 10 shows; the value
    // still fits in 32 bits.
    now = 2000000015; // many cycles later: 15 ms into a cycle
    animation.advance();
    EXPECT_EQ(animation.getCurrentKey(), 10);

    // A second animation whose first end marker sits at key 0, a cycle of no length; the test
    // needs only that advance() comes back.
    CAnimationLayer stuck([&] { return now; });
    stuck.setFrames(std::make_shared<CFrame>());
    stuck.setFrame(0, nullptr); // would restart the cycle forever
    stuck.setFrame(0, std::make_shared<CFrame>());
    stuck.setFrame(5, nullptr);
    stuck.advance();
    now += 100;
    stuck.advance(); // returns
    SUCCEED();
}

TEST(LayerHistory, RemoveAndRenameReachDescendantsOnlyAndSurviveSerialization)
{
    CLayerHistory history;
    history.record("a", CScriptBlock("lyc", { { "id", "a" } }, 1));
    history.record("a.b", CScriptBlock("lyprop", { { "id", "a.b" } }, 2));
    history.record("ab", CScriptBlock("lyc", { { "id", "ab" } }, 3));
    // Renaming a reaches a.b through the "a." prefix and rewrites its id parameter as well as its
    // path.
    history.rename("a", "z");
    ASSERT_EQ(history.entries().size(), 3u);
    EXPECT_EQ(history.entries()[1].path, "z.b");
    EXPECT_EQ(history.entries()[1].tag.param("id"), "z.b");
    // ab begins with the same letter but not with "a.", so it is untouched.
    EXPECT_EQ(history.entries()[2].path, "ab");

    // Saved as each path's list, the paths in byte order.
    CSerializer writer;
    // write() and read() must use the same key, 26 here, for the map to be found again.
    writer.write(26, history.toPathMap());
    CSerializer reader;
    // open() returns false on success.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CLayerHistory::PATH_MAP paths;
    ASSERT_TRUE(reader.read(26, paths));
    CLayerHistory loaded = CLayerHistory::fromPathMap(paths);
    ASSERT_EQ(loaded.entries().size(), 3u);
    EXPECT_EQ(loaded.entries()[0].path, "ab");
    EXPECT_EQ(loaded.entries()[1].path, "z");
    EXPECT_EQ(loaded.entries()[2].tag.line(), 2);

    // Removing z takes its descendant z.b with it.
    loaded.remove("z");
    ASSERT_EQ(loaded.entries().size(), 1u);
    EXPECT_EQ(loaded.entries()[0].path, "ab");
}

TEST(LayerHistory, MergeRules)
{
    using P = CScriptBlock::PARAMS;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, CScriptBlock>> before;
        CScriptBlock tag;
        std::initializer_list<std::string_view> keys;
        std::vector<std::string> expected; // rendered entries afterwards
    } cases[] = {
        { "no keys: the newest of the name takes the values",
          { { "a", CScriptBlock("lyc", P { { "id", "a" } }, 1) },
            { "a", CScriptBlock("lyprop", P { { "id", "a" }, { "left", "1" } }, 2) } },
          CScriptBlock("lyprop", P { { "id", "a" }, { "top", "2" } }, 3), {},
          { "[lyc id=\"a\"]", "[lyprop id=\"a\" left=\"1\" top=\"2\"]" } },
        { "another path is never merged",
          { { "b", CScriptBlock("lyprop", P { { "id", "b" }, { "left", "1" } }, 1) } },
          CScriptBlock("lyprop", P { { "id", "a" }, { "left", "5" } }, 2), {},
          { "[lyprop id=\"b\" left=\"1\"]", "[lyprop id=\"a\" left=\"5\"]" } },
        { "key parameters equal: merged",
          { { "a", CScriptBlock("lyevent", P { { "id", "a" }, { "type", "click" }, { "mode", "init" } }, 1) } },
          CScriptBlock("lyevent", P { { "id", "a" }, { "type", "click" }, { "mode", "init" }, { "label", "x" } }, 2),
          { "mode", "type" },
          { "[lyevent id=\"a\" label=\"x\" mode=\"init\" type=\"click\"]" } },
        { "a key parameter differs: appended",
          { { "a", CScriptBlock("lyevent", P { { "id", "a" }, { "type", "click" }, { "mode", "init" } }, 1) } },
          CScriptBlock("lyevent", P { { "id", "a" }, { "type", "click" }, { "mode", "disable" } }, 2),
          { "mode", "type" },
          { "[lyevent id=\"a\" mode=\"init\" type=\"click\"]",
            "[lyevent id=\"a\" mode=\"disable\" type=\"click\"]" } },
        { "a key parameter missing on one side: appended",
          { { "a", CScriptBlock("lyevent", P { { "id", "a" }, { "mode", "init" } }, 1) } },
          CScriptBlock("lyevent", P { { "id", "a" }, { "mode", "init" }, { "type", "click" } }, 2),
          { "mode", "type" },
          { "[lyevent id=\"a\" mode=\"init\"]", "[lyevent id=\"a\" mode=\"init\" type=\"click\"]" } },
    };
    // Records the earlier tags, merges the new one at the path named by its id and renders every
    // entry. The expected strings show render() listing parameters by name in alphabetical order,
    // whatever order they were given in.
    for (const auto& test : cases) {
        CLayerHistory history;
        for (const auto& [path, tag] : test.before)
            history.record(path, tag);
        history.merge(test.tag.param("id"), test.tag, test.keys);
        std::vector<std::string> rendered;
        for (const CLayerHistory::CEntry& entry : history.entries())
            rendered.push_back(entry.tag.render());
        EXPECT_EQ(test.expected, rendered) << test.name;
    }
}

} // namespace
} // namespace velnora
