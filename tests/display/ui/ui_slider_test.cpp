// Slider placement and dragging, with track and knob pictures written into a
// scratch game folder and a mouse the test moves.
#include <gtest/gtest.h>

#include "display/ui/ui_slider.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "support/temp_dir.h"

#include <optional>
#include <vector>

namespace velnora {
namespace {

class CTestMouse : public IMouseState {
public:
    TPointF window { 0, 0 };
    bool pressed = false;
    bool down = false;
    TPointF getMousePos() const override { return { -1, -1 }; } // the slider must not use it
    TPointF getWindowMousePos() const override { return window; }
    bool isLeftPressed() const override { return pressed; }
    bool isLeftDown() const override { return down; }
    bool isLeftDecided() const override { return pressed; }
};

struct SliderTest : ::testing::Test {
    test::CTempDir dir;
    std::unique_ptr<test::CCurrentDir> cwd;
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::shared_ptr<CImageLoaders> loaders;
    std::shared_ptr<CTestMouse> mouse = std::make_shared<CTestMouse>();
    std::vector<int32_t> written;
    CMatrix2D view; // identity unless a test sets a display fit

    void SetUp() override
    {
        cwd = std::make_unique<test::CCurrentDir>(dir.path());
        ASSERT_FALSE(renderer->initialize(640, 480));
        renderer->setSelf(renderer);
        renderer->setLayerFactory(CLayer::factory(nullptr));
        loaders = CImageLoaders::createDefault(std::make_shared<CVelnoraPackFileFactory>(std::make_shared<CFileContext>()));
        picture("track.png", 200, 20);
        picture("knob.png", 20, 20);
        picture("tall.png", 20, 120);
    }
    void TearDown() override { cwd.reset(); }
    void picture(const char* name, int32_t w, int32_t h)
    {
        CSurface s;
        ASSERT_FALSE(s.create(w, h, ISurface::FORMAT_A8R8G8B8));
        s.fill(0xff808080u);
        ASSERT_FALSE(CPng().writeFile(s, (dir.str() + "/" + name), 6));
    }
    CUISlider::SETUP setupMap(int32_t minimum, int32_t maximum, int32_t now, bool vertical = false)
    {
        CUISlider::SETUP map {
            { "x", 100.0f },
            { "y", 50.0f },
            { "background_path", std::string(vertical ? "tall.png" : "track.png") },
            { "controller_path", std::string("knob.png") },
            { "var_min", minimum },
            { "var_max", maximum },
            { "var_now", now },
            { "onslide", CUISlider::SETTER([this](int32_t v) { written.push_back(v); }) },
        };
        map[vertical ? "height" : "width"] = int32_t(0);
        return map;
    }
    std::shared_ptr<CUISlider> make(const CUISlider::SETUP& map)
    {
        auto slider = std::make_shared<CUISlider>(renderer, loaders, mouse);
        EXPECT_FALSE(slider->setup(map));
        return slider;
    }
    // One frame of the stage's update pass with the pointer at (x, y).
    void frame(CUISlider& slider, float x, float y, bool pressed, bool down)
    {
        mouse->window = { x, y };
        mouse->pressed = pressed;
        mouse->down = down;
        slider.update(view, 1.0f);
    }
    // Press on the track's middle, then drag to x (pointer coordinates).
    void dragTo(CUISlider& slider, float x)
    {
        frame(slider, 200, 60, true, true);
        ASSERT_TRUE(slider.isDragging());
        frame(slider, x, 60, false, true);
    }
};

TEST_F(SliderTest, PlacementFromTheVariable)
{
    const struct {
        int32_t minimum, maximum, now;
        float knobLeft;
    } cases[] = {
        { 0, 100, 50, 190.0f },  // x + 90 on a travel of 180
        { 0, 100, 0, 100.0f },
        { 0, 100, 100, 280.0f },
        { 10, 20, 15, 190.0f },
        { 5, 5, 5, 100.0f },     // empty range: at the start
        { 0, 100, 150, 370.0f }, // not clamped: the variable was out of range
    };
    for (const auto& c : cases) {
        auto slider = make(setupMap(c.minimum, c.maximum, c.now));
        EXPECT_EQ(slider->getOrientation(), CUISlider::ORIENTATION_HORIZONTAL);
        EXPECT_FLOAT_EQ(slider->getTravel(), 180.0f);
        EXPECT_FLOAT_EQ(slider->getController()->getLeft(), c.knobLeft) << c.now;
        EXPECT_FLOAT_EQ(slider->getController()->getTop(), 50.0f);
        EXPECT_FLOAT_EQ(slider->getBackground()->getLeft(), 100.0f);
    }
    auto vertical = make(setupMap(0, 100, 50, true));
    EXPECT_EQ(vertical->getOrientation(), CUISlider::ORIENTATION_VERTICAL);
    EXPECT_FLOAT_EQ(vertical->getController()->getLeft(), 100.0f);
    EXPECT_FLOAT_EQ(vertical->getController()->getTop(), 100.0f); // 50 + 50 * 100 / 100
}

TEST_F(SliderTest, SetupFailures)
{
    auto noOrientation = setupMap(0, 10, 0);
    noOrientation.erase("width");
    auto missingKnob = setupMap(0, 10, 0);
    missingKnob["controller_path"] = std::string("none.png");
    auto missingKey = setupMap(0, 10, 0);
    missingKey.erase("var_max");
    auto wrongKind = setupMap(0, 10, 0);
    wrongKind["x"] = std::string("1");
    for (const auto* map : { &noOrientation, &missingKnob, &missingKey, &wrongKind }) {
        CUISlider slider(renderer, loaders, mouse);
        EXPECT_TRUE(slider.setup(*map));
    }
}

// The pointer's x minus half the knob (10) and the 0.5 pixel centre is the
// knob position; clamped to [100, 280].
TEST_F(SliderTest, DraggingWritesTheValue)
{
    const struct {
        const char* what;
        int32_t minimum, maximum;
        float position; // of the knob's left edge the pointer asks for
        float knobLeft;
        int32_t value;
    } cases[] = {
        { "far left", 0, 100, -500, 100.0f, 0 },
        { "far right", 0, 100, 5000, 280.0f, 100 },
        { "middle of 10..20", 10, 20, 190, 190.0f, 15 },
        { "one pixel in truncates", 0, 100, 101, 101.0f, 0 },
        { "two pixels in", 0, 100, 102, 102.0f, 1 },
        { "last pixel before the end", 0, 100, 279, 279.0f, 99 },
        { "reversed range", 100, 0, 5000, 280.0f, 0 },
    };
    for (const auto& c : cases) {
        written.clear();
        auto slider = make(setupMap(c.minimum, c.maximum, c.minimum));
        dragTo(*slider, c.position - 0.5f + 10.0f);
        EXPECT_FLOAT_EQ(slider->getController()->getLeft(), c.knobLeft) << c.what;
        EXPECT_EQ(written, std::vector<int32_t> { c.value }) << c.what;
    }
}

TEST_F(SliderTest, DragStartsOnlyWithAPressOverTheTrack)
{
    auto slider = make(setupMap(0, 100, 0));
    frame(*slider, 50, 60, true, true); // pressed left of the track
    EXPECT_FALSE(slider->isDragging());
    frame(*slider, 200, 60, false, true); // moved onto it, still held
    frame(*slider, 220, 60, false, true);
    EXPECT_FALSE(slider->isDragging());
    EXPECT_TRUE(written.empty());
    frame(*slider, 200, 80, true, true); // below the track (rows 50..69)
    EXPECT_FALSE(slider->isDragging());
    frame(*slider, 200, 80, false, false);
    frame(*slider, 200, 69, true, true); // pixel centre 69.5: below the last row
    EXPECT_FALSE(slider->isDragging());
    frame(*slider, 200, 69, false, false);
    frame(*slider, 200, 68.5f, true, true); // exactly on the last row: edges count
    EXPECT_TRUE(slider->isDragging());
}

TEST_F(SliderTest, NoMovementNoWrite)
{
    auto slider = make(setupMap(0, 100, 0));
    dragTo(*slider, 150);
    ASSERT_EQ(written.size(), 1u);
    frame(*slider, 150, 60, false, true);
    frame(*slider, 150, 90, false, true); // vertical movement of a horizontal slider
    EXPECT_EQ(written.size(), 1u);
    frame(*slider, 151, 60, false, true);
    EXPECT_EQ(written.size(), 2u);
    frame(*slider, 300, 60, false, false); // released: the drag ends
    EXPECT_FALSE(slider->isDragging());
    frame(*slider, 320, 60, false, true);
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(SliderTest, KnobAsLongAsTheTrackWritesTheMinimum)
{
    auto map = setupMap(3, 9, 6);
    map["controller_path"] = std::string("track.png");
    auto slider = make(map);
    EXPECT_FLOAT_EQ(slider->getTravel(), 0.0f);
    EXPECT_FLOAT_EQ(slider->getController()->getLeft(), 100.0f);
    dragTo(*slider, 250);
    EXPECT_EQ(written, std::vector<int32_t> { 3 });
}

TEST_F(SliderTest, WindowPointerGoesThroughTheDisplayFit)
{
    // Picture drawn at twice the size, 40 pixels from the left of the window.
    view.a = 2.0f;
    view.d = 2.0f;
    view.tx = 40.0f;
    auto slider = make(setupMap(0, 100, 0));
    frame(*slider, 40 + 2 * 200, 2 * 60, true, true);
    ASSERT_TRUE(slider->isDragging());
    frame(*slider, 439.5f, 2 * 60, false, true); // picture x 200, knob 190
    EXPECT_FLOAT_EQ(slider->getController()->getLeft(), 190.0f);
    EXPECT_EQ(written, std::vector<int32_t> { 50 });
}

TEST_F(SliderTest, KnobMovesAreChangesUntilDrawn)
{
    auto slider = make(setupMap(0, 100, 0));
    slider->draw(view, 1.0f);
    slider->clearDrawnFlags();
    EXPECT_EQ(slider->getChangeFlags(), 0u);
    dragTo(*slider, 200);
    EXPECT_NE(slider->getChangeFlags(), 0u);
}

} // namespace
} // namespace velnora
