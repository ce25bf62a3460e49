// The same scenes drawn by the OpenGL renderer and by the software renderer,
// the reference: every layer mode, mask kind, colour filter, target format
// and sampling must agree within 2 levels per channel. On targets with alpha
// the colour is compared premultiplied: where alpha is a level or two, the
// straight colour is a ratio of tiny numbers and says nothing visible.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "gl_fixture.h"

namespace velnora::test {
namespace {

// The side in pixels of every source and mask surface.
constexpr int32_t kSource = 32;
constexpr uint32_t kKey = 0x00ff00; // colour-key colour painted into the source

// The back buffer is captured after drawing; the opaque target is X8R8G8B8 and the alpha target is
// A8R8G8B8.
enum TARGET { TARGET_BACK_BUFFER, TARGET_OPAQUE, TARGET_ALPHA };
enum SAMPLING { SAMPLING_IDENTITY, SAMPLING_ROTATED, SAMPLING_CLIPPED_SCALED };

struct CMaskKind {
    const char* name;
    int32_t kind; // MASK_KIND
    // In kMasks, the entries without a transition carry vague -1 and step 0.
    int32_t vague, step;
};
// Two transition masks: a soft one (vague 24, step 128) and a hard one (vague 0, step 100).
constexpr CMaskKind kMasks[] = {
    { "none", MASK_NONE, -1, 0 },
    { "mask", MASK_PLAIN, -1, 0 },
    { "rule", MASK_TRANSITION, 24, 128 },
    { "rule-hard", MASK_TRANSITION, 0, 100 },
};

struct CFilter {
    const char* name;
    bool negative, grayscale;
    uint32_t multiply;
};
// A multiply of 0 means no colour multiply; "all" combines the three filters.
constexpr CFilter kFilters[] = {
    { "none", false, false, 0 },          { "negative", true, false, 0 },
    { "grayscale", false, true, 0 },      { "multiply", false, false, 0x80c0ff },
    { "all", true, true, 0x80c0ff },
};

// The defaults describe a plain draw: the first layer mode, no mask, no filter, an opaque target,
// identity sampling, full alpha and an ARGB source.
struct CCase {
    int32_t mode = 0;
    CMaskKind mask = kMasks[0];
    CFilter filter = kFilters[0];
    TARGET target = TARGET_OPAQUE;
    SAMPLING sampling = SAMPLING_IDENTITY;
    float alpha = 1.0f;
    int32_t sourceFormat = ISurface::FORMAT_A8R8G8B8;
    bool clearFirst = false; // drawn with clear-pending set

    // The text identifies the case in failure messages.
    std::string describe() const
    {
        static const char* targets[] = { "back buffer", "opaque target", "alpha target" };
        static const char* samplings[] = { "identity", "rotated", "clipped+scaled" };
        std::ostringstream s;
        s << "mode " << mode << ", mask " << mask.name << ", filter " << filter.name << ", " << targets[target]
          << ", " << samplings[sampling] << ", alpha " << alpha << ", source format " << sourceFormat
          << (clearFirst ? ", first draw" : "");
        return s.str();
    }
};

void put(ISurface& s, int32_t x, int32_t y, uint32_t v)
{
    // A8 surfaces hold one byte per pixel; the other formats take the 32-bit value copied in
    // native byte order.
    if (s.getFormat() == ISurface::FORMAT_A8)
        s.getRow(y)[x] = static_cast<uint8_t>(v);
    else
        std::memcpy(s.getRow(y) + x * 4, &v, 4);
}

void fillSource(ISurface& s, int32_t format)
{
    ASSERT_FALSE(s.create(kSource, kSource, format));
    for (int32_t y = 0; y < kSource; ++y)
        for (int32_t x = 0; x < kSource; ++x) {
            if (format == ISurface::FORMAT_A8) {
                // An A8 source is a pure alpha ramp.
                put(s, x, y, (x * 8 + y * 3) & 0xff);
                continue;
            }
            // Alpha is 0 in column 0 and in row 5; elsewhere it ramps, for example x = 3, y = 2
            // gives 24 + 6 = 30.
            const uint32_t a = x == 0 || y == 5 ? 0 : (x * 8 + y * 3) & 0xff; // transparent edges and a row
            uint32_t rgb = (static_cast<uint32_t>(255 - x * 4) << 16) | ((y * 8) << 8) | (x * 8);
            // 4x4 blocks where (x/4 + y/4) % 3 == 0 take the key colour, so colour keying has
            // whole blocks to remove.
            if ((x / 4 + y / 4) % 3 == 0)
                rgb = kKey;
            put(s, x, y, (a << 24) | rgb);
        }
}

void fillMask(ISurface& s, bool rule)
{
    ASSERT_FALSE(s.create(kSource, kSource, ISurface::FORMAT_A8));
    for (int32_t y = 0; y < kSource; ++y)
        for (int32_t x = 0; x < kSource; ++x)
            put(s, x, y, rule ? (x * 37 + y * 11) & 0xff : ((x + y) * 4) & 0xff);
}

// Opaque: a colour gradient. With alpha: every alpha from 0 to 255 in bands.
void fillTarget(ISurface& s, int32_t format, int32_t width, int32_t height)
{
    ASSERT_FALSE(s.create(width, height, format, ISurface::CREATE_RENDER_TARGET));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // On the alpha target, ((x + y) * 13) & 0xff walks through the alpha range across the
            // surface.
            const uint32_t a = format == ISurface::FORMAT_X8R8G8B8 ? 255 : ((x + y) * 13) & 0xff;
            put(s, x, y, (a << 24) | (((x * 6) & 0xff) << 16) | (((y * 6) & 0xff) << 8) | ((x * y) & 0xff));
        }
}

CLayerDrawState drawState(const CCase& c)
{
    CLayerDrawState state;
    switch (c.sampling) {
    case SAMPLING_IDENTITY:
        // A whole-pixel offset only, so sampling is one to one.
        state.world = CMatrix2D::translation(4.0f, 3.0f);
        break;
    case SAMPLING_ROTATED:
        // Built so that the source centre (16, 16) lands at (20, 20), rotated by 30 and scaled
        // unevenly.
        state.world = CMatrix2D::translation(20.0f, 20.0f);
        state.world.rotate(30.0f);
        state.world.scale(1.3f, 0.8f);
        state.world.translate(-16.0f, -16.0f);
        break;
    case SAMPLING_CLIPPED_SCALED:
        // Uneven non-integer scales together with a clip rectangle.
        state.world = CMatrix2D::translation(1.0f, 2.0f);
        state.world.scale(1.75f, 1.5f);
        state.clip = TRectF(5.0f, 6.0f, 20.0f, 18.0f);
        break;
    }
    state.alpha = c.alpha;
    state.layerMode = c.mode;
    state.negative = c.filter.negative;
    state.grayscale = c.filter.grayscale;
    state.colorMultiply = c.filter.multiply;
    state.colorKey = kKey;
    state.vague = c.mask.vague;
    state.step = c.mask.step;
    return state;
}

// Draws the case with `renderer`, whose surfaces come from `make`, and
// returns the target's pixels.
template <class MAKE>
std::vector<uint32_t> render(IGraphicsRenderer& renderer, MAKE make, const CCase& c)
{
    // Each renderer makes its own surfaces through make: plain CSurface objects for software and
    // the GL renderer's surfaces for OpenGL.
    auto source = make();
    auto mask = make();
    auto target = make();
    fillSource(*source, c.sourceFormat);
    // The mask is filled only when used; otherwise drawLayer gets nullptr.
    if (c.mask.kind != MASK_NONE)
        fillMask(*mask, c.mask.kind == MASK_TRANSITION);
    const int32_t w = renderer.getWidth(), h = renderer.getHeight();
    if (c.target == TARGET_BACK_BUFFER) {
        // An opaque background drawn as a layer: an exact copy in both renderers.
        fillTarget(*target, ISurface::FORMAT_X8R8G8B8, w, h);
        renderer.setRenderTarget(nullptr);
        // A default draw state copies the opaque gradient onto the back buffer, so both renderers
        // start from the same background.
        renderer.drawLayer(*target, nullptr, CLayerDrawState());
    } else {
        fillTarget(*target, c.target == TARGET_OPAQUE ? ISurface::FORMAT_X8R8G8B8 : ISurface::FORMAT_A8R8G8B8, w, h);
        renderer.setRenderTarget(target.get());
    }
    // clearFirst sets clear-pending just before the layer under test, so only that draw sees it.
    renderer.setClearPending(c.clearFirst ? 1 : 0);
    renderer.drawLayer(*source, c.mask.kind != MASK_NONE ? mask.get() : nullptr, drawState(c));
    // The render target is reset before read-back and before the next case.
    renderer.setRenderTarget(nullptr);
    CSurface capture;
    const ISurface* result = target.get();
    if (c.target == TARGET_BACK_BUFFER) {
        // The back buffer has no surface of its own, so it is read through captureScreen.
        renderer.captureScreen(capture);
        result = &capture;
    }
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.push_back(static_cast<uint32_t>(result->getPixel({ x, y })));
    return pixels;
}

int channel(uint32_t p, int shift)
{
    return static_cast<int>((p >> shift) & 0xff);
}

// Largest difference per channel; premultiplied colour on targets with alpha.
int difference(uint32_t expected, uint32_t actual, bool withAlpha)
{
    int worst = 0;
    // Without alpha both sides count as 255, so the colour is compared as it stands.
    const int ea = withAlpha ? channel(expected, 24) : 255, aa = withAlpha ? channel(actual, 24) : 255;
    for (int shift : { 0, 8, 16 }) {
        // Premultiplied: for example, 200 at alpha 2 is about 1.57 and 100 at alpha 2 about 0.78,
        // under one level apart.
        const double e = channel(expected, shift) * ea / 255.0, a = channel(actual, shift) * aa / 255.0;
        // The 1e-9 keeps an exact integer difference, such as 3.0000000001 from rounding, from
        // counting as 4.
        worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(e - a) - 1e-9)));
    }
    if (withAlpha)
        worst = std::max(worst, std::abs(ea - aa));
    return worst;
}

class CGpuDifferentialTest : public CGlTest {
protected:
    void SetUp() override
    {
        CGlTest::SetUp();
        // When the base class skipped, the test body does not run, so the software renderer is not
        // set up.
        if (IsSkipped())
            return;
        // The software renderer matches the GL output size, so both pixel vectors line up.
        ASSERT_FALSE(m_soft.initialize(gl().getWidth(), gl().getHeight()));
    }

    // Counts the cases whose worst pixel is off by more than 2; the first few are reported.
    void check(const CCase& c)
    {
        const auto expected = render(m_soft, [] { return std::make_shared<CSurface>(); }, c);
        const auto actual = render(gl(), [this] { return gl().createSurface(); }, c);
        ASSERT_EQ(expected.size(), actual.size());
        const bool withAlpha = c.target == TARGET_ALPHA;
        int worst = 0;
        size_t where = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int d = difference(expected[i], actual[i], withAlpha);
            // A strict comparison keeps the first pixel with the largest difference.
            if (d > worst)
                worst = d, where = i;
        }
        ++m_cases;
        // Every case over 2 is counted, but only the first ten are reported; the test's final
        // check compares the total with 0.
        if (worst > 2 && ++m_failures <= 10) {
            const int32_t w = gl().getWidth();
            ADD_FAILURE() << c.describe() << ": off by " << worst << " at (" << where % w << ", " << where / w
                          << "): software " << std::hex << expected[where] << ", GL " << actual[where];
        }
    }

    CSoftwareRenderer m_soft;
    int m_cases = 0;
    int m_failures = 0;
};

TEST_F(CGpuDifferentialTest, EveryModeMaskFilterTargetAndSampling)
{
    // 4 masks, 5 filters, 3 targets, 3 samplings and 2 alphas make 360 cases per layer mode.
    for (int32_t mode = LAYER_MODE_NORMAL; mode <= LAYER_MODE_SCREEN; ++mode)
        for (const CMaskKind& mask : kMasks)
            for (const CFilter& filter : kFilters)
                for (TARGET target : { TARGET_BACK_BUFFER, TARGET_OPAQUE, TARGET_ALPHA })
                    for (SAMPLING sampling : { SAMPLING_IDENTITY, SAMPLING_ROTATED, SAMPLING_CLIPPED_SCALED })
                        for (float alpha : { 1.0f, 0.6f }) {
                            CCase c;
                            c.mode = mode;
                            c.mask = mask;
                            c.filter = filter;
                            c.target = target;
                            c.sampling = sampling;
                            c.alpha = alpha;
                            check(c);
                        }
    // gtest makes a fresh fixture for each test, so the counters start at 0.
    EXPECT_EQ(m_failures, 0) << "of " << m_cases << " cases";
}

// Opaque and 8-bit sources (alpha from the format, colour black) in every
// mode; an opaque source stops being opaque under a mask.
TEST_F(CGpuDifferentialTest, SourceFormats)
{
    // The hard rule mask and the back buffer are left out here: 48 cases per format and mode.
    for (int32_t format : { ISurface::FORMAT_A8, ISurface::FORMAT_X8R8G8B8 })
        for (int32_t mode = LAYER_MODE_NORMAL; mode <= LAYER_MODE_SCREEN; ++mode)
            for (const CMaskKind& mask : { kMasks[0], kMasks[1], kMasks[2] })
                for (TARGET target : { TARGET_OPAQUE, TARGET_ALPHA })
                    for (SAMPLING sampling : { SAMPLING_IDENTITY, SAMPLING_ROTATED })
                        for (float alpha : { 1.0f, 0.6f }) {
                            CCase c;
                            c.sourceFormat = format;
                            c.mode = mode;
                            c.mask = mask;
                            c.target = target;
                            c.sampling = sampling;
                            c.alpha = alpha;
                            check(c);
                        }
    EXPECT_EQ(m_failures, 0) << "of " << m_cases << " cases";
}

// With clear-pending set the target is cleared first: on a target with
// alpha every mode then gives the layer's own colour and alpha.
TEST_F(CGpuDifferentialTest, FirstDrawIntoAClearedTarget)
{
    for (int32_t mode = LAYER_MODE_NORMAL; mode <= LAYER_MODE_SCREEN; ++mode)
        for (TARGET target : { TARGET_OPAQUE, TARGET_ALPHA })
            for (SAMPLING sampling : { SAMPLING_IDENTITY, SAMPLING_ROTATED })
                for (float alpha : { 1.0f, 0.6f }) {
                    CCase c;
                    c.clearFirst = true;
                    c.mode = mode;
                    // Always drawn with the plain mask.
                    c.mask = kMasks[1];
                    c.target = target;
                    c.sampling = sampling;
                    c.alpha = alpha;
                    check(c);
                }
    EXPECT_EQ(m_failures, 0) << "of " << m_cases << " cases";
}

} // namespace
} // namespace velnora::test
