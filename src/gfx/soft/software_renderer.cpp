#include "gfx/soft/software_renderer.h"

#include <cstring>

#include "gfx/soft/blitters.h"
#include "gfx/soft/transition_mask.h"
#include "host/host_window.h"

namespace velnora {

using soft::CPixel;

namespace {

// fn(y, x0, x1) for every row with covered pixels [x0, x1).
template <class F>
void forEachSpan(const soft::CLayerRaster& raster, F&& fn)
{
    for (int32_t y = raster.top(); y < raster.bottom(); ++y) {
        int32_t x0, x1;
        raster.rowSpan(y, x0, x1);
        if (x0 < x1)
            fn(y, x0, x1);
    }
}

} // namespace

bool CSoftwareRenderer::initialize(host::IHostWindow* window)
{
    if (!window)
        return true;
    if (window->isMinimised())
        window->restore();
    m_window = window;
    return initialize(window->clientWidth(), window->clientHeight());
}

bool CSoftwareRenderer::initialize(int32_t width, int32_t height)
{
    m_target = nullptr;
    return m_backBuffer.create(width, height, ISurface::FORMAT_X8R8G8B8);
}

void CSoftwareRenderer::endFrame()
{
    if (m_present)
        m_present(m_backBuffer);
}

void CSoftwareRenderer::clear()
{
    currentTarget().clear();
}

void CSoftwareRenderer::captureScreen(ISurface& surface)
{
    if (surface.create(m_backBuffer.getWidth(), m_backBuffer.getHeight(), ISurface::FORMAT_X8R8G8B8))
        return;
    for (int32_t y = 0; y < m_backBuffer.getHeight(); ++y)
        std::memcpy(surface.getRow(y), m_backBuffer.getRow(y), static_cast<size_t>(m_backBuffer.getPitch()));
}

std::shared_ptr<ILayer> CSoftwareRenderer::createLayer()
{
    return m_layerFactory ? m_layerFactory(m_self.lock()) : nullptr;
}

std::shared_ptr<ISurface> CSoftwareRenderer::createSurface()
{
    return std::make_shared<CSurface>();
}

CPixel* CSoftwareRenderer::targetRow(ISurface& target, int32_t y, int32_t x0)
{
    return reinterpret_cast<CPixel*>(target.getRow(y)) + x0;
}

void CSoftwareRenderer::drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state)
{
    ISurface& target = currentTarget();
    const int32_t format = target.getFormat();
    if (format == ISurface::FORMAT_A8 || !target.getRow(0))
        return;
    if (mask && state.vague >= 0) {
        if (soft::buildTransitionMask(*mask, state.vague, state.step, m_transitionMask))
            mask = nullptr;
        else
            mask = &m_transitionMask;
    }
    soft::CLayerRaster raster;
    raster.setSimdLevel(m_simdLevel);
    const bool readSource = &surface != &target;
    const bool covered = raster.setup(surface, mask, state, target.getWidth(), target.getHeight());
    const int32_t alpha = soft::layerAlpha255(state.alpha);
    if (m_clearPending == 1) {
        m_clearPending = 0;
        if (!covered || !raster.coversTarget())
            target.clear();
        if (covered)
            drawFirst(target, raster, state.layerMode, alpha, readSource);
        return;
    }
    if (covered)
        drawBlended(target, raster, state.layerMode, alpha, readSource);
}

// Onto a cleared target every mode gives the layer's own colour and alpha
// (format 2), or its blend over black (format 1).
void CSoftwareRenderer::drawFirst(ISurface& target, const soft::CLayerRaster& raster, int32_t layerMode,
                                  int32_t alpha, bool readSource)
{
    if (target.getFormat() == ISurface::FORMAT_X8R8G8B8) {
        if (raster.coversTarget())
            target.clear();
        drawBlended(target, raster, layerMode, alpha, readSource);
        return;
    }
    m_row.resize(static_cast<size_t>(target.getWidth()));
    forEachSpan(raster, [&](int32_t y, int32_t x0, int32_t x1) {
        raster.sampleRow(y, x0, x1, m_row.data());
        soft::copyOntoClearedAlpha(targetRow(target, y, x0), m_row.data(), x1 - x0, alpha);
    });
}

void CSoftwareRenderer::drawBlended(ISurface& target, const soft::CLayerRaster& raster, int32_t layerMode,
                                   int32_t alpha, bool readSource)
{
    const int32_t format = target.getFormat();
    const bool opaque = raster.isOpaque(), full = alpha == 255;
    soft::BlitRowFn blit = soft::selectSimdBlitter(m_simdLevel, format, layerMode, opaque, full);
    if (!blit)
        blit = soft::selectBlitter(format, layerMode, opaque, full);
    if (!blit)
        return;
    m_row.resize(static_cast<size_t>(target.getWidth()));
    forEachSpan(raster, [&](int32_t y, int32_t x0, int32_t x1) {
        // Rows of a whole-pixel translation are blended straight from the source.
        const CPixel* source = readSource ? raster.directRow(y, x0, x1) : nullptr;
        if (!source) {
            raster.sampleRow(y, x0, x1, m_row.data());
            source = m_row.data();
        }
        blit(targetRow(target, y, x0), source, x1 - x0, alpha);
    });
}

} // namespace velnora
