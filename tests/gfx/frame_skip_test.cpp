// A software frame whose drawing would repeat the picture that is there is
// left out; every frame must still show exactly what drawing it would show.
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velnora {
namespace {

std::shared_ptr<CSurface> filled(int32_t width, int32_t height, uint32_t value, int32_t format = ISurface::FORMAT_A8R8G8B8)
{
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->create(width, height, format));
    surface->fill(value);
    return surface;
}

// What one renderer draws each frame; the intermediate surface is its own.
struct CScene {
    std::shared_ptr<CSurface> background = filled(16, 16, 0xff203048);
    std::shared_ptr<CSurface> glass = filled(6, 6, 0x60ffc080);
    std::shared_ptr<CSurface> intermediate = filled(16, 16, 0, ISurface::FORMAT_A8R8G8B8);
    bool drawBackground = true;
    bool throughIntermediate = false;
    float glassLeft = 3.0f;
    float glassAlpha = 0.5f;
};

void drawScene(CSoftwareRenderer& renderer, const CScene& scene)
{
    CLayerDrawState state;
    if (scene.drawBackground)
        renderer.drawLayer(*scene.background, nullptr, state);
    CLayerDrawState glass;
    glass.world = CMatrix2D::translation(scene.glassLeft, 4.0f);
    glass.alpha = scene.glassAlpha;
    if (!scene.throughIntermediate) {
        renderer.drawLayer(*scene.glass, nullptr, glass);
        return;
    }
    renderer.setRenderTarget(scene.intermediate.get());
    renderer.setClearPending(1);
    renderer.drawLayer(*scene.glass, nullptr, glass);
    renderer.setRenderTarget(nullptr);
    renderer.drawLayer(*scene.intermediate, nullptr, state);
}

bool samePixels(const ISurface& a, const ISurface& b)
{
    for (int32_t y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(a.getRow(y), b.getRow(y), static_cast<size_t>(a.getPitch())) != 0)
            return false;
    return true;
}

TEST(SoftwareFrameSkip, EveryFrameShowsWhatDrawingItWould)
{
    using CHANGE = std::function<void(CScene&)>;
    const struct {
        const char* name;
        CHANGE setup;
        int changeAt; // frame of `change`, -1 for none
        CHANGE change;
        // frames left out: 'x' at each frame index that must be left out, '.' that must be drawn, ' ' either
        const char* expected;
    } cases[] = {
        // An opaque layer at full alpha replaces what is under it: the second
        // frame confirms that drawing changes nothing, the third is left out.
        { "a still scene is drawn until it settles, then left out", nullptr, -1, nullptr, "..xxxxxxxxxxxx" },
        { "a pixel written into a source", nullptr, 5, [](CScene& s) { s.background->getRow(5)[8] = 0x11; },
          "..xxx.    xxxx" },
        { "a layer moved", nullptr, 5, [](CScene& s) { s.glassLeft = 5.0f; }, "..xxx.    xxxx" },
        { "alpha changed", nullptr, 5, [](CScene& s) { s.glassAlpha = 0.25f; }, "..xxx.    xxxx" },
        { "a source replaced by an equal new surface", nullptr, 5,
          [](CScene& s) { s.glass = filled(6, 6, 0x60ffc080); }, "..xxx.    xxxx" },
        { "through an intermediate surface", [](CScene& s) { s.throughIntermediate = true; }, 5,
          [](CScene& s) { s.glass->fill(0x80102030); }, "..xxx.    xxxx" },
        // Without a background the translucent layer blends over the last
        // picture: the frames differ until the blend settles.
        { "a translucent layer over an uncleared picture", [](CScene& s) { s.drawBackground = false; }, -1,
          nullptr, "...." },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CSoftwareRenderer framed, reference;
        ASSERT_FALSE(framed.initialize(16, 16));
        ASSERT_FALSE(reference.initialize(16, 16));
        CScene framedScene, referenceScene;
        // Both scenes share the pictures; each renderer keeps its own intermediate surface.
        referenceScene.background = framedScene.background;
        referenceScene.glass = framedScene.glass;
        if (test.setup) {
            test.setup(framedScene);
            test.setup(referenceScene);
        }
        const std::string expected = test.expected;
        int leftOut = 0;
        const int frames = expected.size() > 4 ? static_cast<int>(expected.size()) : 400;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == test.changeAt) {
                test.change(framedScene);
                referenceScene.background = framedScene.background;
                referenceScene.glass = framedScene.glass;
                referenceScene.glassLeft = framedScene.glassLeft;
                referenceScene.glassAlpha = framedScene.glassAlpha;
            }
            framed.beginFrame();
            drawScene(framed, framedScene);
            framed.endFrame();
            drawScene(reference, referenceScene); // outside a frame: always drawn
            ASSERT_TRUE(samePixels(framed.backBuffer(), reference.backBuffer())) << "frame " << frame;
            leftOut += framed.wasFrameUnchanged();
            if (frame < static_cast<int>(expected.size()) && expected[frame] != ' ') {
                EXPECT_EQ(expected[frame] == 'x', framed.wasFrameUnchanged()) << "frame " << frame;
            }
        }
        if (expected.size() <= 4) {
            EXPECT_GT(leftOut, 0) << "the blend settles";
        }
    }
}

// Drawing outside a frame (into the back buffer) makes the next frame run.
TEST(SoftwareFrameSkip, DrawingOutsideAFrameIsSeen)
{
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.initialize(16, 16));
    CScene scene;
    for (int frame = 0; frame < 6; ++frame) {
        renderer.beginFrame();
        drawScene(renderer, scene);
        renderer.endFrame();
    }
    ASSERT_TRUE(renderer.wasFrameUnchanged());
    const auto red = filled(16, 16, 0xffff0000);
    renderer.drawLayer(*red, nullptr, CLayerDrawState());
    renderer.beginFrame();
    drawScene(renderer, scene);
    renderer.endFrame();
    EXPECT_FALSE(renderer.wasFrameUnchanged());
}

} // namespace
} // namespace velnora
