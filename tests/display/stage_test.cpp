/*
 * Checks CStage against a fake renderer and mouse. Each test builds the layer tree with setChild
 * and commit(), then calls render() or update() and reads the fakes' counters and draw lists. The
 * tests cover when frames are cleared, and how power saving decides from changes in the tree, the
 * pending page and the named registry whether render() draws. They also check the draw and hit
 * order of tree, UI objects, named objects and overlay, transitions, display fit and rebuilding
 * the root through a factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/stage.h"
#include "display_fakes.h"

namespace velnora {
namespace {

using test::CFakeMouse;
using test::CFakeRenderer;
using test::makeSurface;

struct StageFixture : ::testing::Test {
    std::shared_ptr<CFakeRenderer> renderer = std::make_shared<CFakeRenderer>();
    std::shared_ptr<CFakeMouse> mouse = std::make_shared<CFakeMouse>();
    // A 640 x 480 stage; the display-fit test compares it with the renderer's window size.
    CStage stage { renderer, mouse, 640, 480 };

    std::shared_ptr<CLayer> image(int32_t w = 10, int32_t h = 10)
    {
        auto layer = std::make_shared<CLayer>(renderer, mouse);
        layer->setSurface(makeSurface(w, h));
        return layer;
    }
    std::shared_ptr<CLayerSet> imageNode()
    {
        // A tree node holding a fresh 10 x 10 image layer.
        return std::make_shared<CLayerSet>(&stage, renderer, std::static_pointer_cast<ILayer>(image()));
    }
};

// Counts its draws and draws the root's pending page, the one not yet committed; running controls
// whether the stage treats the transition as active.
class CFakeTransition : public IStageTransition {
public:
    bool running = true;
    int draws = 0;
    bool isRunning() const override { return running; }
    void draw(CStage& stage, const CMatrix2D& view) override
    {
        ++draws;
        stage.getRoot()->drawBack(view, 1.0f);
    }
};

TEST_F(StageFixture, ClearsTheFirstTwoFramesThenOnlyAnEmptyRoot)
{
    stage.getRoot()->setChild("bg", imageNode());
    stage.getRoot()->commit();
    // Four frames with content clear only twice; a root left with no children clears again, making
    // three.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(stage.render());
    EXPECT_EQ(renderer->clears, 2);
    stage.getRoot()->setChild("bg", nullptr);
    stage.getRoot()->commit();
    stage.render();
    EXPECT_EQ(renderer->clears, 3);
}

TEST_F(StageFixture, PowerSavingSkipsUnchangedFrames)
{
    auto node = imageNode();
    stage.getRoot()->setChild("bg", node);
    stage.getRoot()->commit();
    stage.setPowerSaving(CStage::POWER_SAVING_ON);
    // render() returns whether it drew. Under power saving it draws only when something changed.
    EXPECT_TRUE(stage.render()) << "new layers are changes";
    EXPECT_FALSE(stage.render());
    EXPECT_FALSE(stage.render());
    node->setLeft(4); // a tween
    EXPECT_TRUE(stage.render());
    EXPECT_FALSE(stage.render());
    // requestFrame() switches ON to DRAW_ONE for exactly one frame, after which the mode goes back
    // to ON.
    stage.requestFrame(); // flip
    EXPECT_EQ(stage.getPowerSaving(), CStage::POWER_SAVING_DRAW_ONE);
    EXPECT_TRUE(stage.render());
    EXPECT_EQ(stage.getPowerSaving(), CStage::POWER_SAVING_ON);
    EXPECT_FALSE(stage.render());
}

TEST_F(StageFixture, PowerSavingSeesTheBackPageAndTheRegistry)
{
    stage.getRoot()->setChild("bg", imageNode());
    stage.getRoot()->commit();
    stage.setPowerSaving(CStage::POWER_SAVING_ON);
    stage.render();
    // getWritable() changes the pending page; hasChanges() already sees that before commit()
    // publishes it.
    stage.getRoot()->findLayer("bg")->getWritable()->setAlpha(0.5f);
    EXPECT_TRUE(stage.hasChanges());
    stage.getRoot()->commit();
    stage.render();
    EXPECT_FALSE(stage.hasChanges());

    auto named = image();
    stage.setNamedObject("msg", named);
    stage.render();
    EXPECT_FALSE(stage.hasChanges());
    named->setLeft(3);
    EXPECT_TRUE(stage.hasChanges());
    // Hiding the changed named object removes it from the change check, so power saving may skip
    // the frame again.
    stage.setNamedObjectHidden("msg", true);
    EXPECT_FALSE(stage.hasChanges()) << "hidden entries do not count";
}

TEST_F(StageFixture, HiddenLayersLetPowerSavingSleep)
{
    auto node = imageNode();
    // A node hidden from the start still counts as new on the first frame; making it visible later
    // is a change.
    node->setVisible(false);
    stage.getRoot()->setChild("bg", node);
    stage.getRoot()->commit();
    stage.setPowerSaving(CStage::POWER_SAVING_ON);
    EXPECT_TRUE(stage.render());
    EXPECT_FALSE(stage.render());
    node->setVisible(true);
    EXPECT_TRUE(stage.render());
}

TEST_F(StageFixture, PowerSavingOffAlwaysDraws)
{
    EXPECT_TRUE(stage.render());
    EXPECT_TRUE(stage.render());
    stage.requestFrame();
    // requestFrame() leaves OFF unchanged instead of switching to DRAW_ONE.
    EXPECT_EQ(stage.getPowerSaving(), CStage::POWER_SAVING_OFF);
}

TEST_F(StageFixture, DrawOrderRootUiRegistryOverlay)
{
    auto bg = imageNode();
    stage.getRoot()->setChild("bg", bg);
    stage.getRoot()->commit();
    auto ui = image();
    auto named = image();
    auto hidden = image();
    auto overlay = image();
    stage.setUiObject("slider", ui);
    stage.setNamedObject("b", named);
    stage.setNamedObject("a", hidden);
    stage.setNamedObjectHidden("a", true);
    stage.setOverlay(overlay);
    stage.render();
    std::vector<const ISurface*> drawn;
    for (const auto& d : renderer->draws)
        drawn.push_back(d.surface);
    // The order is the tree, then UI objects, then visible named objects, then the overlay; hidden
    // "a" is not drawn.
    EXPECT_EQ(drawn, (std::vector<const ISurface*> { bg->getSurface().get(), ui->getSurface().get(),
                                                     named->getSurface().get(), overlay->getSurface().get() }));
    EXPECT_EQ(ui->getChangeFlags(), 0u) << "cleared after drawing";
}

TEST_F(StageFixture, TransitionDrawsBothPagesAndStopsUpdates)
{
    auto front = imageNode();
    stage.getRoot()->setChild("a", front);
    stage.getRoot()->commit();
    stage.getRoot()->setChild("b", imageNode());
    auto transition = std::make_shared<CFakeTransition>();
    stage.setTransition(transition);
    stage.setPowerSaving(CStage::POWER_SAVING_ON);
    stage.render();
    stage.render();
    // Two renders make six draws in all, three per frame, counting those made through the
    // transition's drawBack.
    EXPECT_EQ(transition->draws, 2) << "a running transition is a change";
    EXPECT_EQ(renderer->draws.size(), 6u);

    int clicks = 0;
    front->setEventHandler(ILayer::EVENT_CLICK, [&] { ++clicks; });
    mouse->pos = { 5, 5 };
    mouse->decided = true;
    stage.update();
    // While the transition runs, update() delivers no click to the tree; once it stops, the same
    // click fires.
    EXPECT_EQ(clicks, 0);
    transition->running = false;
    stage.update();
    EXPECT_EQ(clicks, 1);
}

TEST_F(StageFixture, UpdateReachesUiAndVisibleRegistryObjects)
{
    std::vector<std::string> fired;
    auto ui = image();
    ui->setEventHandler(ILayer::EVENT_CLICK, [&] { fired.push_back("ui"); });
    auto named = image();
    named->setEventHandler(ILayer::EVENT_CLICK, [&] { fired.push_back("named"); });
    auto hidden = image();
    hidden->setEventHandler(ILayer::EVENT_CLICK, [&] { fired.push_back("hidden"); });
    stage.setUiObject("s", ui);
    stage.setNamedObject("n", named);
    stage.setNamedObject("h", hidden);
    stage.setNamedObjectHidden("h", true);
    mouse->pos = { 5, 5 };
    mouse->decided = true;
    stage.update();
    // UI objects are reached before named ones, and hidden named objects get no event.
    EXPECT_EQ(fired, (std::vector<std::string> { "ui", "named" }));
}

TEST_F(StageFixture, RegistryAndTweenSets)
{
    auto a = image();
    stage.setNamedObject("a", a);
    EXPECT_EQ(stage.findNamedObject("a"), a);
    EXPECT_EQ(stage.findNamedObject("b"), nullptr);
    EXPECT_FALSE(stage.setNamedObjectHidden("b", true));
    stage.addTweenId("a", 3);
    stage.addTweenId("a", 5);
    // takeTweenIds() returns the ids in the order added and empties the set, so a second call
    // finds none.
    EXPECT_EQ(stage.takeTweenIds("a"), (CStage::TWEEN_IDS { 3, 5 }));
    EXPECT_TRUE(stage.takeTweenIds("a").empty());
    stage.removeNamedObject("a");
    EXPECT_EQ(stage.findNamedObject("a"), nullptr);
}

TEST_F(StageFixture, DisplayFitDrawsThroughTheViewMatrix)
{
    renderer->width = 1280;
    // The stage is 640 x 480. The scale is min(1280/640, 1080/480) = 2, giving a picture 960 high
    // with (1080 - 960) / 2 = 60 rows of bar above and below.
    renderer->height = 1080; // wider picture in a taller window: bars above and below
    stage.updateDisplayFit(false);
    const CDisplayFit& fit = stage.getDisplayFit();
    EXPECT_FLOAT_EQ(fit.scale, 2.0f);
    EXPECT_FLOAT_EQ(fit.offsetY, 60.0f);
    stage.getRoot()->setChild("bg", imageNode());
    stage.getRoot()->commit();
    stage.render();
    ASSERT_GE(renderer->draws.size(), 3u); // bg and the two side layers
    EXPECT_FLOAT_EQ(renderer->draws[0].state.world.ty, 60.0f);
    EXPECT_FLOAT_EQ(renderer->draws[0].state.world.a, 2.0f);
    // The last draw is the bottom bar, which starts at 1080 - 60 = 1020.
    EXPECT_FLOAT_EQ(renderer->draws.back().state.world.ty, 1080.0f - 60.0f);
}

TEST_F(StageFixture, ResetRootUsesTheFactory)
{
    int made = 0;
    // Counts factory calls; resetRoot() must call it once, and the new root has none of the old
    // children.
    stage.setRootFactory([&](CStage& s) {
        ++made;
        return std::make_shared<CLayerSet>(&s, s.getRenderer());
    });
    stage.getRoot()->setChild("x", imageNode());
    stage.resetRoot();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(stage.getRoot()->findLayer("x"), nullptr);
}

} // namespace
} // namespace velnora
