// On an output larger than the picture (a scaled window), scripts read the
// mouse in picture coordinates while layers hit-test in output pixels.
#include <gtest/gtest.h>

#include "display/script/engine_stage.h"
#include "engine_harness.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/soft/software_renderer.h"

namespace velnora::test {
namespace {

TEST(EngineStageFit, ScriptsSeePicturePixelsAndLayersOutputPixels)
{
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->setSelf(renderer);
    ASSERT_FALSE(renderer->initialize(200, 100));
    CTweenTable tweens;
    auto stage = std::make_shared<CEngineStage>(renderer, std::make_shared<CFileFactory>(std::make_shared<CFileContext>()), tweens, 100, 50);
    CEngineServices services;
    services.stage = stage;
    CEngineHarness harness({ { "main.iet", "[stop]\n" } }, "0 move 150 60\n", services);
    ASSERT_FALSE(harness.bootFailed()) << harness.log();
    stage->attach(harness.engine());
    stage->updateDisplayFit(false); // twice the picture's size, no margins
    harness.frames(2);

    const auto picture = harness.engine().input().getMousePos();
    EXPECT_FLOAT_EQ(picture.x, 75.0f);
    EXPECT_FLOAT_EQ(picture.y, 30.0f);
    const TPointF output = stage->stage().getMouseState()->getMousePos();
    EXPECT_FLOAT_EQ(output.x, 150.0f);
    EXPECT_FLOAT_EQ(output.y, 60.0f);
}

} // namespace
} // namespace velnora::test
