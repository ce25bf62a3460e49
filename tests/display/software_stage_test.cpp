// The tree drawn by the software renderer: the seam between layers and
// drawLayer, checked on real pixels.
#include <gtest/gtest.h>

#include "display/stage.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"

namespace velnora {
namespace {

// Draws into a 32 x 32 software back buffer, so tests can read real pixels after stage->render().
struct SoftwareStage : ::testing::Test {
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;

    void SetUp() override
    {
        ASSERT_FALSE(renderer->initialize(32, 32));
        // The renderer needs its own shared pointer and a layer factory before solid() can call
        // createLayer().
        renderer->setSelf(renderer);
        renderer->setLayerFactory(CLayer::factory(nullptr));
        stage = std::make_unique<CStage>(renderer, nullptr, 32, 32);
    }
    std::shared_ptr<CLayerSet> solid(int32_t w, int32_t h, uint32_t argb)
    {
        auto surface = std::make_shared<CSurface>();
        surface->create(w, h, ISurface::FORMAT_X8R8G8B8); // opaque: copied exactly
        surface->fill(argb);
        auto layer = renderer->createLayer();
        layer->setSurface(surface);
        // Wraps the renderer's layer in a tree node so it can be placed with setChild.
        return std::make_shared<CLayerSet>(stage.get(), renderer, layer);
    }
    uint32_t pixel(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(renderer->backBuffer().getPixel(TPointI(x, y))) & 0xffffffu;
    }
};

TEST_F(SoftwareStage, LayersLandWhereTheTreePutsThem)
{
    auto red = solid(4, 4, 0xffff0000u);
    red->setLeft(10);
    red->setTop(12);
    stage->getRoot()->setChild("bg", red);
    // setChild writes the tree's pending state; commit() makes it what render() draws.
    stage->getRoot()->commit();
    ASSERT_TRUE(stage->render());
    // A 4 x 4 layer at (10, 12) covers x 10 to 13 and y 12 to 15, so (14, 15) and (9, 12) are
    // outside it.
    EXPECT_EQ(pixel(10, 12), 0xff0000u);
    EXPECT_EQ(pixel(13, 15), 0xff0000u);
    EXPECT_EQ(pixel(14, 15), 0u);
    EXPECT_EQ(pixel(9, 12), 0u);
}

TEST_F(SoftwareStage, LaterNamesDrawOnTop)
{
    auto red = solid(8, 8, 0xffff0000u);
    auto blue = solid(8, 8, 0xff0000ffu);
    blue->setLeft(4);
    // Names are ordered as numbers: "10" draws after "2", though it sorts first as a string. Blue
    // at x 4 to 11 covers red's right half.
    stage->getRoot()->setChild("10", blue);
    stage->getRoot()->setChild("2", red);
    stage->getRoot()->commit();
    stage->render();
    EXPECT_EQ(pixel(2, 2), 0xff0000u);
    EXPECT_EQ(pixel(5, 2), 0x0000ffu);
}

TEST_F(SoftwareStage, IntermediateRenderClipsTheContainer)
{
    auto red = solid(16, 16, 0xffff0000u);
    stage->getRoot()->setChild("box.a", red);
    stage->getRoot()->commit();
    // box was created as the parent of box.a, so it exists without being set directly.
    auto box = stage->getRoot()->findLayer("box");
    box->setClip(TRectF(0, 0, 4, 4));
    stage->render();
    EXPECT_EQ(pixel(8, 8), 0xff0000u) << "without intermediate render the clip does nothing";
    // Drawn offscreen, the container is clipped to 4 x 4. (2, 2) stays red and (8, 8) goes black.
    box->setIntermediateRender(true);
    stage->render();
    // The offscreen picture has alpha; blending it loses a step of 255.
    EXPECT_GE(pixel(2, 2) >> 16, 0xfeu);
    EXPECT_EQ(pixel(2, 2) & 0xffffu, 0u);
    EXPECT_EQ(pixel(8, 8), 0u);
}

} // namespace
} // namespace velnora
