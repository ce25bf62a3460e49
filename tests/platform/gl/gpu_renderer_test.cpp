// The GL renderer's own behaviour: targets, captures, clear-pending, colour
// key, surfaces read and written on both sides, start-up failures.
#include <cstring>
#include <thread>

#include "gfx/memory_surface.h"
#include "gl_fixture.h"

namespace velnora::test {
namespace {

// Writes the 32-bit value straight into the row in host byte order at byte x × 4; memcpy avoids an
// unaligned uint32_t store.
void put(ISurface& s, int32_t x, int32_t y, uint32_t v)
{
    std::memcpy(s.getRow(y) + x * 4, &v, 4);
}

uint32_t at(const ISurface& s, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(s.getPixel({ x, y }));
}

// Drops the top byte, so tests can compare colour alone when alpha is not the point.
uint32_t rgb(uint32_t pixel)
{
    return pixel & 0xffffffu;
}

// A state that only translates the layer to (x, y), with the given blend mode.
CLayerDrawState at(float x, float y, int32_t mode = LAYER_MODE_NORMAL)
{
    CLayerDrawState state;
    state.world = CMatrix2D::translation(x, y);
    state.layerMode = mode;
    return state;
}

class CGpuRendererTest : public CGlTest { };

// A 2 × 1 layer drawn at (3, 2) must land at (3, 2) and (4, 2) of the capture, and the cleared
// neighbours to its left and below show that the quad does not spread.
TEST_F(CGpuRendererTest, CaptureScreenCopiesTheBackBuffer)
{
    auto layer = gl().createSurface();
    // create reports failure by returning true, so ASSERT_FALSE means it succeeded.
    ASSERT_FALSE(layer->create(2, 1, ISurface::FORMAT_X8R8G8B8));
    put(*layer, 0, 0, 0xff102030u);
    put(*layer, 1, 0, 0xff405060u);
    gl().clear();
    gl().drawLayer(*layer, nullptr, at(3.0f, 2.0f));
    CSurface capture;
    gl().captureScreen(capture);
    ASSERT_EQ(capture.getFormat(), ISurface::FORMAT_X8R8G8B8);
    ASSERT_EQ(capture.getWidth(), gl().getWidth());
    ASSERT_EQ(capture.getHeight(), gl().getHeight());
    EXPECT_EQ(rgb(at(capture, 3, 2)), 0x102030u) << "row 0 is the top";
    EXPECT_EQ(rgb(at(capture, 4, 2)), 0x405060u);
    EXPECT_EQ(rgb(at(capture, 2, 2)), 0u);
    EXPECT_EQ(rgb(at(capture, 3, 3)), 0u);
}

// Every texture made adds its width x height x 4; nothing takes it back.
TEST_F(CGpuRendererTest, CountsTheBytesOfTheTexturesItMakes)
{
    const uint64_t before = gl().createdTextureBytes();
    {
        auto layer = gl().createSurface();
        ASSERT_FALSE(layer->create(3, 5));
        layer->fill(0xff000000u);
        gl().drawLayer(*layer, nullptr, at(0.0f, 0.0f));
    }
    // 3 × 5 × 4 = 60 bytes, still counted after the surface has left the scope above.
    EXPECT_EQ(gl().createdTextureBytes(), before + 3 * 5 * 4);
}

TEST_F(CGpuRendererTest, ClearPendingClearsTheTargetBeforeTheFirstDrawOnly)
{
    auto target = gl().createSurface();
    auto layer = gl().createSurface();
    ASSERT_FALSE(target->create(8, 8, ISurface::FORMAT_A8R8G8B8, ISurface::CREATE_RENDER_TARGET));
    ASSERT_FALSE(layer->create(1, 1));
    target->fill(0xff112233u);
    layer->fill(0x80ff0000u);
    gl().setRenderTarget(target.get());
    // The first draw finds the flag set, clears the whole target to zero, the 0xff112233 fill
    // included, and lowers the flag; the second draw finds it at 0 and blends onto what the first
    // left.
    gl().setClearPending(1);
    // add onto a transparent target keeps the layer's colour, with its alpha
    gl().drawLayer(*layer, nullptr, at(0.0f, 0.0f, LAYER_MODE_ADD));
    EXPECT_EQ(gl().getClearPending(), 0);
    EXPECT_EQ(at(*target, 0, 0), 0x80ff0000u);
    EXPECT_EQ(at(*target, 5, 5), 0u) << "cleared";
    gl().drawLayer(*layer, nullptr, at(0.0f, 0.0f, LAYER_MODE_ADD));
    EXPECT_EQ(at(*target, 0, 0) >> 24, 0xc0u) << "the second draw blends: 128 + 128 - 128 * 128 / 255";
}

TEST_F(CGpuRendererTest, ColorKeyLeavesTheSharedPictureUnchanged)
{
    auto picture = gl().createSurface();
    auto target = gl().createSurface();
    ASSERT_FALSE(picture->create(2, 1));
    ASSERT_FALSE(target->create(2, 1, ISurface::FORMAT_X8R8G8B8, ISurface::CREATE_RENDER_TARGET));
    put(*picture, 0, 0, 0x00ff0000u); // alpha 0: the key mode makes every other colour opaque
    put(*picture, 1, 0, 0x000000ffu);
    gl().setRenderTarget(target.get());
    // Kept pixels are opaque and replace the target: full red stays 0xff.
    const struct {
        uint32_t key, left, right;
    } cases[] = {
        { 0xff0000, 0x000000, 0x0000ff },
        { 0x0000ff, 0xff0000, 0x000000 }, // a new key takes effect
        { 0x00ff00, 0xff0000, 0x0000ff },
    };
    // The target is refilled with opaque black each time, so a keyed-out pixel reads 0 and cannot
    // show the previous case's result; the green key matches neither pixel, so both are kept.
    for (const auto& c : cases) {
        target->fill(0xff000000u);
        CLayerDrawState state = at(0.0f, 0.0f, LAYER_MODE_COLORKEY);
        state.colorKey = c.key;
        gl().drawLayer(*picture, nullptr, state);
        EXPECT_EQ(rgb(at(*target, 0, 0)), c.left) << std::hex << c.key;
        EXPECT_EQ(rgb(at(*target, 1, 0)), c.right) << std::hex << c.key;
    }
    EXPECT_EQ(at(*picture, 0, 0), 0x00ff0000u) << "the picture keeps its own alpha";
}

TEST_F(CGpuRendererTest, RowsFollowWhicheverSideWroteLast)
{
    auto target = gl().createSurface();
    auto layer = gl().createSurface();
    ASSERT_FALSE(target->create(4, 4, ISurface::FORMAT_A8R8G8B8, ISurface::CREATE_RENDER_TARGET));
    ASSERT_FALSE(layer->create(1, 1));
    target->clear();
    layer->fill(0xff00ff00u);
    gl().setRenderTarget(target.get());
    gl().drawLayer(*layer, nullptr, at(1.0f, 1.0f));
    EXPECT_EQ(at(*target, 1, 1), 0xff00ff00u) << "read back after the GPU drew";
    // Written in memory, then drawn from: the GPU sees the new row.
    put(*target, 2, 3, 0xff0000ffu);
    gl().setRenderTarget(nullptr);
    gl().clear();
    // Drawing the target as a source must pick up the row written by put, so the capture holds
    // both the GPU-drawn green and the memory-written blue.
    gl().drawLayer(*target, nullptr, at(0.0f, 0.0f));
    CSurface capture;
    gl().captureScreen(capture);
    // opaque pixels of a source with alpha come through exactly
    EXPECT_EQ(rgb(at(capture, 2, 3)), 0x0000ffu);
    EXPECT_EQ(rgb(at(capture, 1, 1)), 0x00ff00u);
}

TEST_F(CGpuRendererTest, ATargetDrawnIntoItselfReadsItsFormerPixels)
{
    auto target = gl().createSurface();
    ASSERT_FALSE(target->create(4, 1, ISurface::FORMAT_X8R8G8B8, ISurface::CREATE_RENDER_TARGET));
    for (int32_t x = 0; x < 4; ++x)
        put(*target, x, 0, 0xff000000u | static_cast<uint32_t>(x * 0x40));
    gl().setRenderTarget(target.get());
    // Shifted one pixel right into itself, x = 1, 2 and 3 get the former 0x00, 0x40 and 0x80, the
    // former 0xc0 falls off the 4-pixel row, and x = 0 is untouched; the expected values are the
    // pixels as they were before the draw.
    gl().drawLayer(*target, nullptr, at(1.0f, 0.0f));
    const uint32_t expected[] = { 0x00, 0x00, 0x40, 0x80 };
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(rgb(at(*target, x, 0)), expected[x]) << x;
}

// A plain CSurface serves as both target and source: multiply by white keeps the 0x80 grey, adding
// white saturates to 0xff, the untouched corner keeps its fill, and clear zeroes the whole pixel,
// alpha included.
TEST_F(CGpuRendererTest, MemorySurfacesAsTargetsAndSources)
{
    CSurface target, layer;
    ASSERT_FALSE(target.create(3, 3, ISurface::FORMAT_X8R8G8B8));
    ASSERT_FALSE(layer.create(1, 1));
    target.fill(0xff808080u);
    layer.fill(0xffffffffu);
    gl().setRenderTarget(&target);
    gl().drawLayer(layer, nullptr, at(1.0f, 1.0f, LAYER_MODE_MULTIPLY));
    EXPECT_EQ(rgb(at(target, 1, 1)), 0x808080u) << "multiply by white keeps";
    gl().drawLayer(layer, nullptr, at(1.0f, 1.0f, LAYER_MODE_ADD));
    EXPECT_EQ(rgb(at(target, 1, 1)), 0xffffffu);
    EXPECT_EQ(rgb(at(target, 0, 0)), 0x808080u);
    gl().clear();
    EXPECT_EQ(at(target, 1, 1), 0u);
}

// The surface is created, locked and filled on another thread, and drawing it on the test thread
// after join must still show its colour.
TEST_F(CGpuRendererTest, SurfaceFilledOnAnotherThread)
{
    auto layer = gl().createSurface();
    std::thread loader([&] {
        layer->create(2, 2, ISurface::FORMAT_X8R8G8B8);
        layer->lock();
        layer->fill(0xff204060u);
    });
    loader.join();
    gl().clear();
    gl().drawLayer(*layer, nullptr, at(0.0f, 0.0f));
    CSurface capture;
    gl().captureScreen(capture);
    EXPECT_EQ(rgb(at(capture, 1, 1)), 0x204060u);
}

// An A8 target is left alone: the fill value 7 survives a draw of opaque white.
TEST_F(CGpuRendererTest, EightBitTargetsAreNotDrawnInto)
{
    auto target = gl().createSurface();
    auto layer = gl().createSurface();
    ASSERT_FALSE(target->create(2, 2, ISurface::FORMAT_A8, ISurface::CREATE_RENDER_TARGET));
    ASSERT_FALSE(layer->create(2, 2));
    target->fill(7);
    layer->fill(0xffffffffu);
    gl().setRenderTarget(target.get());
    gl().drawLayer(*layer, nullptr, at(0.0f, 0.0f));
    EXPECT_EQ(at(*target, 1, 1), 7u);
}

// The suite's context under another size, or one that cannot be made current.
class CFailingContext : public IGpuContext {
public:
    CFailingContext(IGpuContext* real, TPointI size) : m_real(real), m_size(size) { }
    // With no real context it reports success without making anything current; otherwise it
    // forwards to the given context.
    bool makeCurrent() override { return !m_real || m_real->makeCurrent(); }
    void swapBuffers() override { }
    TPointI getDrawableSize() const override { return m_size; }
    bool hasWindowFramebuffer() const override { return false; }
    // Changes what getDrawableSize reports for the next initialize or resize.
    void setSize(TPointI size) { m_size = size; }

private:
    IGpuContext* m_real;
    TPointI m_size;
};

// initialize returns true on failure: with no context, with a null real context whose makeCurrent
// succeeds without anything current, and with a 0 × 0 drawable, and it sets the error text checked
// below.
TEST_F(CGpuRendererTest, InitializeReportsFailureSoTheCallerCanFallBack)
{
    EXPECT_TRUE(createGpuRenderer(nullptr)->initialize());
    auto noCurrent = createGpuRenderer(std::make_shared<CFailingContext>(nullptr, TPointI(8, 8)));
    EXPECT_TRUE(noCurrent->initialize());
    EXPECT_FALSE(noCurrent->getLastError().empty());
    auto empty = createGpuRenderer(std::make_shared<CFailingContext>(s_context.get(), TPointI(0, 0)));
    EXPECT_TRUE(empty->initialize());
    EXPECT_EQ(empty->getLastError(), "empty drawable");
}

// Sizes come from getDrawableSize: 16 × 8 at start, then 24 × 12 after resize with a cleared back
// buffer, and resize returns true once the width is 0.
TEST_F(CGpuRendererTest, SurfacesMayOutliveTheRendererAndResizeMakesANewBackBuffer)
{
    auto context = std::make_shared<CFailingContext>(s_context.get(), TPointI(16, 8));
    std::shared_ptr<ISurface> survivor;
    {
        auto renderer = createGpuRenderer(context);
        ASSERT_FALSE(renderer->initialize());
        EXPECT_EQ(renderer->getWidth(), 16);
        survivor = renderer->createSurface();
        ASSERT_FALSE(survivor->create(2, 2));
        survivor->fill(0xffffffffu);
        renderer->drawLayer(*survivor, nullptr, CLayerDrawState());
        renderer->endFrame();
        context->setSize(TPointI(24, 12));
        ASSERT_FALSE(renderer->resize());
        EXPECT_EQ(renderer->getWidth(), 24);
        EXPECT_EQ(renderer->getHeight(), 12);
        CSurface capture;
        renderer->captureScreen(capture);
        EXPECT_EQ(capture.getWidth(), 24);
        EXPECT_EQ(rgb(at(capture, 0, 0)), 0u) << "a new back buffer starts cleared";
        context->setSize(TPointI(0, 12));
        EXPECT_TRUE(renderer->resize());
    }
    // The survivor keeps its memory pixels after the renderer is gone.
    EXPECT_EQ(at(*survivor, 0, 0), 0xffffffffu);
    survivor.reset(); // after its renderer: the GL names are not deleted twice
    // Leaves the suite's context current for the tests that follow.
    s_context->makeCurrent();
}

} // namespace
} // namespace velnora::test
