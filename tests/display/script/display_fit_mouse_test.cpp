// On an output larger than the picture (a scaled window), scripts read the
// mouse in picture coordinates and drags move layers by picture pixels, while
// layers hit-test in output pixels.
#include <gtest/gtest.h>

#include "display/script/engine_stage.h"
#include "display/layer.h"
#include "display/script/stage_tags.h"
#include "engine_harness.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "support/temp_dir.h"

namespace velnora::test {
namespace {

// The output is 200 by 100 and the picture 100 by 50, so the fit scale is 2 with no margins. The
// pointer at output (150, 60) reads as (75, 30) in picture coordinates.
TEST(EngineStageFit, ScriptsSeePicturePixelsAndLayersOutputPixels)
{
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    // Setup calls in these tests must return false to continue.
    ASSERT_FALSE(renderer->initialize(200, 100));
    CTweenTable tweens;
    auto stage = std::make_shared<CEngineStage>(renderer, std::make_shared<CFileFactory>(std::make_shared<CFileContext>()), tweens, 100, 50);
    CEngineServices services;
    services.stage = stage;
    // The input script moves the pointer at frame 0 to output (150, 60).
    CEngineHarness harness({ { "main.iet", "[stop]\n" } }, "0 move 150 60\n", services);
    ASSERT_FALSE(harness.bootFailed()) << harness.log();
    stage->attach(harness.engine());
    stage->updateDisplayFit(false); // twice the picture's size, no margins
    harness.frames(2);

    const auto picture = harness.engine().input().getMousePos();
    EXPECT_FLOAT_EQ(picture.x, 75.0f);
    EXPECT_FLOAT_EQ(picture.y, 30.0f);
    const TPointF output = stage->stage().getMouseState()->getWindowMousePos();
    EXPECT_FLOAT_EQ(output.x, 150.0f);
    EXPECT_FLOAT_EQ(output.y, 60.0f);
}

// The pointer goes from output (20, 20) to (60, 30), a move of 40 by 10. Divided by the scale of
// 2, that is 20 by 5 picture pixels, which the drag adds to the layer's position.
TEST(EngineStageFit, DragsMoveLayersByPicturePixels)
{
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    ASSERT_FALSE(renderer->initialize(200, 100));
    CTweenTable tweens;
    auto stage = std::make_shared<CEngineStage>(renderer, std::make_shared<CFileFactory>(std::make_shared<CFileContext>()), tweens, 100, 50);
    CEngineServices services;
    services.stage = stage;
    // Giving layers the stage's mouse state lets them hit-test the pointer in output pixels.
    renderer->setLayerFactory(CLayer::factory(stage->stage().getMouseState()));
    // The pointer goes 40 x 10 output pixels, 20 x 5 picture pixels; with the
    // button up the drag then ends.
    CEngineHarness harness({ { "main.iet", "[lyc id=a width=10 height=10 color=ff0000]\n[lyprop id=a draggable=1]\n"
                                           "[stop]\n" } },
                           "0 move 20 20\n1 move 60 30\n", services);
    ASSERT_FALSE(harness.bootFailed()) << harness.log();
    registerStageTags(harness.engine(), *stage);
    stage->updateDisplayFit(false);
    harness.frames(1);
    // The flip brings the layer created by the tags across, so it can be looked up and dragged.
    stage->stage().commitFlip();
    const std::shared_ptr<CLayerSet> layer = stage->stage().getRoot()->findLayer("a");
    ASSERT_TRUE(layer) << harness.log();
    // The drag starts at the pointer's current position, and the following frames apply the move
    // and then the release.
    layer->beginDrag();
    harness.frames(5);

    EXPECT_FLOAT_EQ(layer->getLeft(), 20.0f);
    EXPECT_FLOAT_EQ(layer->getTop(), 5.0f);
}

// The 4 by 4 green PNG is written to a temp folder, and CCurrentDir makes that folder current so
// "side.png" resolves.
TEST(EngineStageFit, TheSidePictureIsTiledIntoTheMargins)
{
    CTempDir folder;
    CSurface green;
    ASSERT_FALSE(green.create(4, 4, ISurface::FORMAT_X8R8G8B8));
    green.fill(0xFF00FF00u);
    std::vector<uint8_t> png;
    ASSERT_FALSE(CPng().encode(green, png, 6, {}));
    folder.write("side.png", std::string(png.begin(), png.end()));
    CCurrentDir inside(folder.path());

    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    ASSERT_FALSE(renderer->initialize(200, 100));
    renderer->setLayerFactory(CLayer::factory(nullptr));
    CTweenTable tweens;
    // A square picture in a wide output: 50-pixel margins left and right.
    CEngineStage stage(renderer, std::make_shared<CFileFactory>(std::make_shared<CFileContext>()), tweens, 100, 100);
    stage.setSidePicture("side.png");
    ASSERT_TRUE(stage.sidePicture());
    stage.updateDisplayFit(false);
    ASSERT_TRUE(stage.render());
    const ISurface& output = renderer->backBuffer();
    // The mask drops the alpha byte so only the color is compared.
    EXPECT_EQ(static_cast<uint32_t>(output.getPixel({ 10, 50 })) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(static_cast<uint32_t>(output.getPixel({ 190, 50 })) & 0xFFFFFFu, 0x00FF00u);

    // Naming a file that cannot be loaded leaves no side picture set.
    stage.setSidePicture("missing.png");
    EXPECT_FALSE(stage.sidePicture());
}

} // namespace
} // namespace velnora::test
