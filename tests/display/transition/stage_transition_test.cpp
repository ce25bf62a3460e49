// The stage's transition on real pixels of the software renderer: crossfade,
// rule masks (tiled, hard edge), back-page capture and the flip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/stage.h"
#include "display/transition/stage_transition.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"

namespace velnora {
namespace {

// Colours here are 0xRRGGBB with no alpha byte, because pixel() masks the top byte off before any
// comparison.
constexpr uint32_t kRed = 0xff0000u;
constexpr uint32_t kBlue = 0x0000ffu;

// Each test gets its own 32 x 32 software renderer, a stage drawing through it and a transition of
// the same size attached to that stage, so no test sees another's pixels.
struct TransitionTest : ::testing::Test {
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;
    std::shared_ptr<CStageTransition> transition;

    void SetUp() override
    {
        // A false return counts as success here, and ASSERT_FALSE stops SetUp before a stage is
        // built on a renderer that failed to start.
        ASSERT_FALSE(renderer->initialize(32, 32));
        renderer->setSelf(renderer);
        renderer->setLayerFactory(CLayer::factory(nullptr));
        stage = std::make_unique<CStage>(renderer, nullptr, 32, 32);
        // The transition is sized like the screen; CreatedWithTheStage checks that its capture
        // surface is 32 wide.
        transition = std::make_shared<CStageTransition>(renderer, 32, 32);
        stage->setTransition(transition);
    }
    // Builds a one-layer set filled with rgb. The fill forces the top byte to 0xff so the X8R8G8B8
    // surface is fully opaque.
    std::shared_ptr<CLayerSet> solid(int32_t w, int32_t h, uint32_t rgb)
    {
        auto surface = std::make_shared<CSurface>();
        surface->create(w, h, ISurface::FORMAT_X8R8G8B8);
        surface->fill(0xff000000u | rgb);
        auto layer = renderer->createLayer();
        layer->setSurface(surface);
        return std::make_shared<CLayerSet>(stage.get(), renderer, layer);
    }
    // Red on screen, blue written to the back page.
    void redThenBlue()
    {
        stage->getRoot()->setChild("bg", solid(32, 32, kRed));
        // Committing and rendering puts red on screen. The blue set after it is left uncommitted,
        // so it only reaches the back page.
        stage->getRoot()->commit();
        stage->render();
        stage->getRoot()->setChild("bg", solid(32, 32, kBlue));
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(renderer->backBuffer().getPixel(TPointI(x, y))) & 0xffffffu;
    }
    // Masked drawing blends with 8-bit weights: full coverage may land one step short.
    bool near(int32_t x, int32_t y, uint32_t rgb) const
    {
        // Each of the three channels may differ by up to 2, so a blue channel of 0xfd still counts
        // as 0xff.
        const uint32_t p = pixel(x, y);
        for (int shift : { 0, 8, 16 })
            if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((rgb >> shift) & 0xff)) > 2)
                return false;
        return true;
    }
    // A grey rule whose value grows by 16 per column.
    static std::shared_ptr<ISurface> columnRule(int32_t w, int32_t h)
    {
        auto rule = std::make_shared<CSurface>();
        rule->create(w, h, ISurface::FORMAT_A8);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                rule->getRow(y)[x] = static_cast<uint8_t>(x * 16);
        return rule;
    }
};

TEST_F(TransitionTest, CreatedWithTheStage)
{
    EXPECT_EQ(transition->getState(), CStageTransition::STATE_NONE);
    EXPECT_EQ(transition->getVague(), 32);
    // A new transition starts out wanting a capture, because it has nothing of the back page yet.
    EXPECT_TRUE(transition->isCaptureNeeded());
    const auto& surface = transition->getSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->getWidth(), 32);
    EXPECT_EQ(surface->getFormat(), ISurface::FORMAT_X8R8G8B8);
    EXPECT_EQ(surface->getCreateFlags(), ISurface::CREATE_RENDER_TARGET);
    // The transition's layer draws the capture surface itself, so the capture is what gets blended
    // over the screen.
    EXPECT_EQ(transition->getLayer()->getSurface(), surface);
}

TEST_F(TransitionTest, CrossfadeBlendsByTheLayerAlphaUntilTheFlip)
{
    redThenBlue();
    transition->beginCrossfade();
    EXPECT_TRUE(stage->isTransitionRunning());
    stage->render();
    // At alpha 0 the capture layer adds nothing and the old front page stays exact.
    EXPECT_EQ(pixel(5, 5), kRed) << "alpha starts at 0";
    transition->setAlpha(0.5f);
    stage->render();
    const uint32_t mid = pixel(5, 5);
    // At alpha 0.5 the red and blue channels each land near 0xff / 2, about 128; the tolerance of
    // 2 covers rounding.
    EXPECT_NEAR(static_cast<int>(mid >> 16), 128, 2);
    EXPECT_NEAR(static_cast<int>(mid & 0xff), 128, 2);
    // The flip ends the transition and asks for a fresh capture next time. After it, blue is drawn
    // directly as the front page.
    stage->commitFlip();
    EXPECT_FALSE(stage->isTransitionRunning());
    EXPECT_TRUE(transition->isCaptureNeeded());
    stage->render();
    EXPECT_EQ(pixel(5, 5), kBlue);
}

TEST_F(TransitionTest, SmallRuleTilesAcrossTheScreenWithAHardEdge)
{
    redThenBlue();
    ASSERT_EQ(transition->setRule(columnRule(16, 16)), CStageTransition::RULE_OK);
    // The 16 x 16 rule is tiled out to the screen's 32 columns, not stretched.
    ASSERT_EQ(transition->getRuleMask()->getWidth(), 32);
    transition->beginRule(0);
    // beginRule(v) starts the step at -v, so with vague 0 the step starts at 0.
    EXPECT_EQ(transition->getStep(), 0);
    stage->render();
    EXPECT_EQ(pixel(0, 0), kRed) << "at step -vague nothing shows";
    // With a hard edge, columns 0..7 hold 0..112 (below 128) and show blue. Columns 8..15 hold
    // 128..240 and stay red; the same split repeats at 16..31.
    transition->setStep(128);
    stage->render();
    // Rule values below the step show the back page, in both copies of the rule.
    for (int32_t x : { 0, 7, 16, 23 })
        EXPECT_TRUE(near(x, 20, kBlue)) << x;
    for (int32_t x : { 8, 15, 24, 31 })
        EXPECT_TRUE(near(x, 20, kRed)) << x;
    // The layer carries the pair (vague, step), here (0, 128).
    EXPECT_EQ(transition->getLayer()->getMaskTransition(), ILayer::MASK_TRANSITION(0, 128));
    stage->commitFlip();
    EXPECT_EQ(transition->getLayer()->getMask(), nullptr);
    // After the flip the mask is dropped and the pair returns to (-1, 0).
    EXPECT_EQ(transition->getLayer()->getMaskTransition(), ILayer::MASK_TRANSITION(-1, 0));
    stage->render();
    EXPECT_EQ(pixel(31, 31), kBlue);
}

TEST_F(TransitionTest, SoftEdgeRampsOverTwiceTheVague)
{
    redThenBlue();
    ASSERT_EQ(transition->setRule(columnRule(32, 32)), CStageTransition::RULE_OK);
    transition->beginRule(32);
    EXPECT_EQ(transition->getStep(), -32);
    // Columns 2, 4 and 6 hold rule values 32, 64 and 96, so the three checks land on full blue, an
    // even mix and full red.
    transition->setStep(64); // alpha (96 - m) / 64: m 32 -> 1, m 64 -> 1/2, m 96 -> 0
    stage->render();
    EXPECT_TRUE(near(2, 0, kBlue));
    EXPECT_TRUE(near(4, 0, 0x800080u)) << std::hex << pixel(4, 0);
    EXPECT_TRUE(near(6, 0, kRed));
}

TEST_F(TransitionTest, RuleImagesThatAreRefused)
{
    auto colour = std::make_shared<CSurface>();
    colour->create(32, 32, ISurface::FORMAT_A8R8G8B8);
    const auto before = transition->getRuleMask();
    // A 32-bit colour image and null are both refused as not grey. The earlier mask stays and no
    // transition begins.
    EXPECT_EQ(transition->setRule(colour), CStageTransition::RULE_NOT_GREY);
    EXPECT_EQ(transition->setRule(nullptr), CStageTransition::RULE_NOT_GREY);
    EXPECT_EQ(transition->getRuleMask(), before);
    EXPECT_EQ(transition->getState(), CStageTransition::STATE_NONE);
    // A rule of the screen's size is used as it is; a larger one is cut.
    auto exact = columnRule(32, 32);
    EXPECT_EQ(transition->setRule(exact), CStageTransition::RULE_OK);
    EXPECT_EQ(transition->getRuleMask(), exact);
    EXPECT_EQ(transition->setRule(columnRule(40, 50)), CStageTransition::RULE_OK);
    EXPECT_EQ(transition->getRuleMask()->getHeight(), 32);
    // Cutting keeps the top-left corner without scaling: column 15 still holds 15 x 16 = 240, and
    // row 31 exists after the cut.
    EXPECT_EQ(transition->getRuleMask()->getPixel({ 15, 31 }), 240);
}

TEST_F(TransitionTest, BackPageIsCapturedAgainOnlyWhenItChanges)
{
    redThenBlue();
    // A 4 x 4 green layer at the origin lies on the back page only, so alpha 1 shows it at (1, 1)
    // through the capture.
    auto mover = solid(4, 4, 0x00ff00u);
    stage->getRoot()->setChild("z", mover);
    transition->beginCrossfade();
    transition->setAlpha(1.0f);
    stage->render();
    // Rendering with a pending capture takes it and clears the flag.
    EXPECT_FALSE(transition->isCaptureNeeded());
    EXPECT_EQ(pixel(1, 1), 0x00ff00u);
    // A tween on a back-page layer keeps moving during the transition.
    mover->setLeft(10);
    // Moving the back-page layer causes a new capture: its old place turns blue and it now shows
    // at x 11.
    stage->render();
    EXPECT_EQ(pixel(1, 1), kBlue);
    EXPECT_EQ(pixel(11, 1), 0x00ff00u);
    // Nothing changed: the old capture stays (drawn over it would show otherwise).
    transition->getSurface()->fill(0xffffffffu);
    // The white fill survives this render, proving no new capture was taken. setCaptureNeeded
    // forces one, which replaces the white with blue.
    stage->render();
    EXPECT_EQ(pixel(20, 20), 0xffffffu);
    transition->setCaptureNeeded();
    stage->render();
    EXPECT_EQ(pixel(20, 20), kBlue);
}

TEST_F(TransitionTest, EmptyBackPageShowsBlackAndLeavesNoPendingClear)
{
    redThenBlue();
    stage->getRoot()->setChild("bg", nullptr);
    // The capture surface is pre-filled white, so the black at (3, 3) shows that capturing an
    // empty back page clears it.
    transition->getSurface()->fill(0xffffffffu);
    transition->beginCrossfade();
    transition->setAlpha(1.0f);
    stage->render();
    EXPECT_EQ(pixel(3, 3), 0u);
    // After capturing, no clear is left queued and drawing goes back to the screen instead of the
    // capture surface.
    EXPECT_EQ(renderer->getClearPending(), 0);
    EXPECT_EQ(renderer->getRenderTarget(), nullptr);
}

TEST_F(TransitionTest, CancelLeavesWithoutCommitting)
{
    redThenBlue();
    ASSERT_EQ(transition->setRule(columnRule(32, 32)), CStageTransition::RULE_OK);
    transition->beginRule(8);
    transition->setAlpha(0.25f);
    stage->render();
    // Cancel stops the transition, drops the mask and resets the layer alpha to 1. It does not
    // flip, so red is still what the screen shows.
    transition->cancel();
    EXPECT_FALSE(stage->isTransitionRunning());
    EXPECT_EQ(transition->getLayer()->getMask(), nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<IDisplayObject&>(*transition->getLayer()).getAlpha(), 1.0f);
    stage->render();
    EXPECT_EQ(pixel(0, 0), kRed);
}

} // namespace
} // namespace velnora
