#pragma once
// A text layer over the shipped test font (the Misaki gothic subset, copied
// into a scratch folder that is the current directory), a renderer that
// records its draws and a mouse the test moves.
#include "display/layer.h"
#include "display/mouse_state.h"
#include "tween/tween_table.h"
#include "fs/file_context.h"
#include "font/glyph_cache.h"
#include "font/font_renderer.h"
#include "font/free_type_font.h"
#include "gfx/graphics_renderer.h"
#include "gfx/memory_surface.h"
#include "support/temp_dir.h"
#include "text/linkable_text_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velnora::test {

inline constexpr const char* kTestFace = "misaki.ttf";

class CTestMouse : public IMouseState {
public:
    TPointF pos { -100.0f, -100.0f };
    bool decided = false;

    TPointF getMousePos() const override { return pos; }
    bool isLeftPressed() const override { return decided; }
    bool isLeftDown() const override { return decided; }
    bool isLeftDecided() const override { return decided; }
};

class CRecordingRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CRecordingRenderer> {
public:
    struct SDraw {
        const ISurface* surface;
        CLayerDrawState state;
    };
    std::vector<SDraw> draws;
    std::shared_ptr<IMouseState> mouse;

    bool initialize(host::IHostWindow*) override { return false; }
    bool beginFrame() override { return false; }
    void endFrame() override { }
    void clear() override { }
    int32_t getWidth() const override { return 640; }
    int32_t getHeight() const override { return 480; }
    ISurface* getRenderTarget() const override { return nullptr; }
    void setRenderTarget(ISurface*) override { }
    void captureScreen(ISurface&) override { }
    int32_t getClearPending() const override { return 0; }
    void setClearPending(int32_t) override { }
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CLayer>(shared_from_this(), mouse); }
    std::shared_ptr<ISurface> createSurface() override { return std::make_shared<CSurface>(); }
    void drawLayer(const ISurface& surface, const ISurface*, const CLayerDrawState& state) override
    {
        draws.push_back({ &surface, state });
    }
};

class CTextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A layer with the test face at `size`, ruby size `rubySize` and a box of
    // `columns` full-width characters by `rows` lines.
    std::shared_ptr<CLinkableTextLayer> makeLayer(int columns, int rows, uint8_t size = 16, uint8_t rubySize = 8);
    // Runs one frame's update (mouse events, links) and draw.
    void frame(CTextLayer& layer);

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CTestMouse> m_mouse = std::make_shared<CTestMouse>();
    std::shared_ptr<CRecordingRenderer> m_renderer = std::make_shared<CRecordingRenderer>();
    CTweenTable m_tweens;
    std::shared_ptr<CGlyphCache> m_glyphs = std::make_shared<CGlyphCache>();
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    uint32_t m_now = 1000;
};

// Each line as the texts of its blocks; an indent spacer shows as "_" and a
// block boundary inside a line as nothing, so "あいう" is three blocks.
std::vector<std::string> lineTexts(const CTextLayer& layer);
// The x of every block of a line.
std::vector<float> blockXs(const CTextLayer& layer, size_t line);

} // namespace velnora::test
