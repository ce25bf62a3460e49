// takess and savess arithmetic on the stage: the capture keeps the output
// with its letterbox margins, the screenshot cuts them away and scales.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/stage.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"

namespace velnora {
namespace {

struct ScreenshotTest : ::testing::Test {
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CStage> stage;

    // A 20 x 10 picture in a 40 x 30 output: scale 2, 5 rows of margin above and below.
    void SetUp() override
    {
        ASSERT_FALSE(renderer->initialize(40, 30));
        renderer->setSelf(renderer);
        renderer->setLayerFactory(CLayer::factory(nullptr));
        stage = std::make_unique<CStage>(renderer, nullptr, 20, 10);
        stage->updateDisplayFit(false);
        // Red fills the left half and blue the right half of the 20 x 10 picture.
        addSolid("a", 0, 10, 0xffff0000u);
        addSolid("b", 10, 10, 0xff0000ffu);
        stage->getRoot()->commit();
        stage->render();
    }
    void addSolid(const char* name, int32_t left, int32_t width, uint32_t argb)
    {
        auto surface = std::make_shared<CSurface>();
        surface->create(width, 10, ISurface::FORMAT_X8R8G8B8);
        surface->fill(argb);
        auto layer = renderer->createLayer();
        layer->setSurface(surface);
        auto node = std::make_shared<CLayerSet>(stage.get(), renderer, layer);
        node->setLeft(static_cast<float>(left));
        stage->getRoot()->setChild(name, node);
    }
    static uint32_t rgb(const ISurface& s, int32_t x, int32_t y)
    {
        return static_cast<uint32_t>(s.getPixel({ x, y })) & 0xffffffu;
    }
    // The renderer's own bilinear scaling may leave a channel a step short.
    static bool near(uint32_t a, uint32_t b)
    {
        // Allows each of the three colour channels to differ by up to 3.
        for (int shift : { 0, 8, 16 })
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 3)
                return false;
        return true;
    }
};

TEST_F(ScreenshotTest, NothingBeforeTheFirstCapture)
{
    // makeScreenshot() has nothing to work from until captureScreen() has run, and returns null.
    EXPECT_EQ(stage->makeScreenshot(20, 10), nullptr);
}

TEST_F(ScreenshotTest, CaptureKeepsTheOutputAndItsOffsets)
{
    stage->captureScreen();
    const auto& capture = stage->getCaptureSurface();
    ASSERT_NE(capture, nullptr);
    // The capture is the whole 40 x 30 output, margins included, with the picture offset 5 rows
    // down and not at all sideways.
    EXPECT_EQ(capture->getWidth(), 40);
    EXPECT_EQ(capture->getHeight(), 30);
    EXPECT_EQ(capture->getFormat(), ISurface::FORMAT_X8R8G8B8);
    EXPECT_FLOAT_EQ(stage->getCaptureOffsets().x, 0.0f);
    EXPECT_FLOAT_EQ(stage->getCaptureOffsets().y, 5.0f);
    EXPECT_EQ(rgb(*capture, 0, 0), 0u) << "the margin";
    // Row 5 is the first row of the picture, red on the left.
    EXPECT_TRUE(near(rgb(*capture, 0, 5), 0xff0000u));
}

TEST_F(ScreenshotTest, ScreenshotCutsTheMarginsAndScales)
{
    stage->captureScreen();
    const struct {
        int32_t width, height;
    } sizes[] = { { 20, 10 }, { 40, 20 }, { 7, 3 } };
    for (const auto& size : sizes) {
        const auto shot = stage->makeScreenshot(size.width, size.height);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->getWidth(), size.width);
        EXPECT_EQ(shot->getHeight(), size.height);
        EXPECT_EQ(shot->getFormat(), ISurface::FORMAT_X8R8G8B8);
        // No black margin in the first and last rows.
        for (int32_t y : { 0, size.height - 1 }) {
            EXPECT_TRUE(near(rgb(*shot, 0, y), 0xff0000u)) << size.width << "x" << size.height;
            EXPECT_TRUE(near(rgb(*shot, size.width - 1, y), 0x0000ffu)) << size.width << "x" << size.height;
        }
    }
}

TEST_F(ScreenshotTest, CaptureStaysUntilTheNext)
{
    stage->captureScreen();
    // Removing a and rendering again leaves the earlier capture unchanged; only the next
    // captureScreen() shows the left half black at (0, 5).
    stage->getRoot()->setChild("a", nullptr);
    stage->getRoot()->commit();
    stage->render();
    EXPECT_TRUE(near(rgb(*stage->makeScreenshot(20, 10), 0, 5), 0xff0000u));
    stage->captureScreen();
    EXPECT_EQ(rgb(*stage->makeScreenshot(20, 10), 0, 5), 0u);
}

} // namespace
} // namespace velnora
