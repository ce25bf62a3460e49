/*
 * Records the draw, clear, target and pending-clear calls made between beginFrame and endFrame as
 * commands, and when endFrame finds them equal to the last frame's commands and that frame's run
 * changed no pixel, it drops the frame without drawing or presenting. Outside a frame the same
 * calls act at once, after drawnOutsideFrame. A draw sets up a layer raster, picks a vector
 * blitter or else a scalar one, and blends each covered row span, read from the source directly or
 * sampled into m_row. A pending clear of 1 is used up by the first draw onto a target with pixels,
 * which clears that target unless the layer covers it.
 */
#include "gfx/soft/software_renderer.h"

#include <cstring>
#include <utility>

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
    // Rows from top() up to bottom(); a row whose span comes back empty (x0 >= x1) is not passed
    // to fn.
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
    // A null window returns true at once, leaving m_window and the back buffer as they were.
    if (!window)
        return true;
    // Restored first, so the back buffer is sized from the restored client area.
    if (window->isMinimised())
        window->restore();
    m_window = window;
    return initialize(window->clientWidth(), window->clientHeight());
}

bool CSoftwareRenderer::initialize(int32_t width, int32_t height)
{
    // A null target stands for the back buffer, here and in the replayed TARGET commands.
    m_target = nullptr;
    drawnOutsideFrame();
    return m_backBuffer.create(width, height, ISurface::FORMAT_X8R8G8B8);
}

namespace {

bool sameState(const CLayerDrawState& a, const CLayerDrawState& b)
{
    // changeFlags is compared as well, so a frame that differs only in its flags is run again.
    return a.world == b.world && a.alpha == b.alpha && a.clip == b.clip && a.layerMode == b.layerMode
        && a.negative == b.negative && a.grayscale == b.grayscale && a.colorMultiply == b.colorMultiply
        && a.colorKey == b.colorKey && a.vague == b.vague && a.step == b.step && a.changeFlags == b.changeFlags;
}

// The same live object, with no write since `last` was taken.
bool sameSurface(const ISurface* surface, const std::optional<uint64_t>& writes, const ISurface* lastSurface,
                 const std::weak_ptr<const ISurface>& lastRef, const std::optional<uint64_t>& lastWrites)
{
    // Both null counts as the same. Otherwise the weak reference must still lock to this address,
    // so a new object at a freed address never matches, and both write counts must exist and be
    // equal; a surface without a write count never matches.
    if (surface != lastSurface)
        return false;
    if (!surface)
        return true;
    return lastRef.lock().get() == surface && writes && lastWrites && *writes == *lastWrites;
}

std::weak_ptr<const ISurface> weakRef(const ISurface* surface)
{
    return surface ? surface->weak_from_this() : std::weak_ptr<const ISurface>();
}

std::optional<uint64_t> writesOf(const ISurface* surface)
{
    return surface ? surface->getWriteCount() : std::nullopt;
}

} // namespace

bool CSoftwareRenderer::beginFrame()
{
    // The first two commands record the target and pending clear the frame starts from, so the
    // frame comparison covers them too.
    m_recording = true;
    m_commands.clear();
    // The frame starts from the target and pending clear it finds.
    CCommand target;
    target.kind = CCommand::TARGET;
    target.surface = m_target;
    target.surfaceRef = weakRef(m_target);
    target.surfaceWrites = writesOf(m_target);
    m_commands.push_back(std::move(target));
    CCommand pending;
    pending.kind = CCommand::CLEAR_PENDING;
    pending.value = m_clearPending;
    m_commands.push_back(std::move(pending));
    return false;
}

void CSoftwareRenderer::endFrame()
{
    // Outside a frame, endFrame only presents the back buffer.
    if (!m_recording) {
        if (m_present)
            m_present(m_backBuffer);
        return;
    }
    m_recording = false;
    const bool same = isSameFrame();
    // Skipped only when this frame equals the last and the last run left every target byte for
    // byte unchanged; m_last is kept and nothing is presented.
    m_frameUnchanged = same && m_fixedPoint;
    if (m_frameUnchanged) {
        m_commands.clear();
        return;
    }
    runCommands();
    noteWrites();
    if (m_present)
        m_present(m_backBuffer);
}

bool CSoftwareRenderer::isSameFrame() const
{
    // A changed back-buffer write count means something wrote to it after the last noteWrites, so
    // the frame is run again.
    if (m_commands.size() != m_last.size() || m_backBuffer.getWriteCount() != m_backBufferWrites)
        return false;
    for (size_t i = 0; i < m_commands.size(); ++i) {
        const CCommand& now = m_commands[i];
        const CCommand& last = m_last[i];
        if (now.kind != last.kind)
            return false;
        switch (now.kind) {
        case CCommand::DRAW:
            if (!sameSurface(now.surface, now.surfaceWrites, last.surface, last.surfaceRef, last.surfaceWrites)
                || !sameSurface(now.mask, now.maskWrites, last.mask, last.maskRef, last.maskWrites)
                || !sameState(now.state, last.state))
                return false;
            break;
        case CCommand::TARGET:
            if (!sameSurface(now.surface, now.surfaceWrites, last.surface, last.surfaceRef, last.surfaceWrites))
                return false;
            break;
        case CCommand::CLEAR_PENDING:
            if (now.value != last.value)
                return false;
            break;
        // A clear carries no data; its place in the list is already compared through size and
        // kind.
        case CCommand::CLEAR:
            break;
        }
    }
    return true;
}

void CSoftwareRenderer::runCommands()
{
    // The same operations once more: whether they change any pixel decides
    // if the next equal frame may be left out (blending a translucent layer
    // over what is there changes the picture until it settles).
    const bool confirm = isSameFrame();
    // Example: a translucent layer drawn again over the same picture: each equal frame is run with
    // snapshots, and only once a run leaves every target unchanged is the next equal frame
    // skipped.
    std::vector<const ISurface*> targets;
    if (confirm) {
        for (const CCommand& command : m_commands) {
            if (command.kind != CCommand::TARGET)
                continue;
            // Each distinct target once, a null surface meaning the back buffer.
            const ISurface* target = command.surface ? command.surface : &m_backBuffer;
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
        m_snapshots.resize(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            const ISurface& target = *targets[i];
            const size_t pitch = static_cast<size_t>(target.getPitch());
            // pitch * height bytes; a negative height gives an empty snapshot.
            m_snapshots[i].resize(pitch * static_cast<size_t>(std::max(target.getHeight(), 0)));
            for (int32_t y = 0; y < target.getHeight(); ++y)
                if (const uint8_t* row = target.getRow(y))
                    std::memcpy(m_snapshots[i].data() + pitch * static_cast<size_t>(y), row, pitch);
        }
    }
    for (const CCommand& command : m_commands) {
        switch (command.kind) {
        case CCommand::DRAW:
            executeDraw(*command.surface, command.mask, command.state);
            break;
        case CCommand::CLEAR:
            currentTarget().clear();
            break;
        case CCommand::TARGET:
            // Replaying the TARGET commands leaves m_target at the frame's last target.
            m_target = const_cast<ISurface*>(command.surface);
            break;
        case CCommand::CLEAR_PENDING:
            m_clearPending = command.value;
            break;
        }
    }
    bool unchanged = confirm;
    // A target row that getRow returns as null counts as changed, so such a target never lets the
    // frame settle.
    for (size_t i = 0; unchanged && i < targets.size(); ++i) {
        const ISurface& target = *targets[i];
        const size_t pitch = static_cast<size_t>(target.getPitch());
        for (int32_t y = 0; unchanged && y < target.getHeight(); ++y) {
            const uint8_t* row = target.getRow(y);
            unchanged = row && std::memcmp(m_snapshots[i].data() + pitch * static_cast<size_t>(y), row, pitch) == 0;
        }
    }
    m_fixedPoint = unchanged;
}

// The write counts after the run are what the next frame must find.
void CSoftwareRenderer::noteWrites()
{
    // Counts are taken after the run, so the renderer's own draws into a surface are not seen as
    // outside writes by the next frame's comparison.
    for (CCommand& command : m_commands) {
        command.surfaceWrites = writesOf(command.surface);
        command.maskWrites = writesOf(command.mask);
    }
    m_backBufferWrites = m_backBuffer.getWriteCount();
    m_last = std::move(m_commands);
    m_commands.clear();
}

void CSoftwareRenderer::setRenderTarget(ISurface* target)
{
    // m_target changes at once even while recording, so drawLayer's pending-clear check uses the
    // new target; the command repeats the change at replay.
    m_target = target;
    if (!m_recording)
        return;
    CCommand command;
    command.kind = CCommand::TARGET;
    command.surface = target;
    command.surfaceRef = weakRef(target);
    command.surfaceWrites = writesOf(target);
    m_commands.push_back(std::move(command));
}

void CSoftwareRenderer::setClearPending(int32_t value)
{
    m_clearPending = value;
    if (!m_recording)
        return;
    CCommand command;
    command.kind = CCommand::CLEAR_PENDING;
    command.value = value;
    m_commands.push_back(std::move(command));
}

void CSoftwareRenderer::clear()
{
    if (!m_recording) {
        drawnOutsideFrame();
        currentTarget().clear();
        return;
    }
    CCommand command;
    command.kind = CCommand::CLEAR;
    m_commands.push_back(std::move(command));
}

void CSoftwareRenderer::captureScreen(ISurface& surface)
{
    // When create returns true nothing is copied; otherwise each row copies pitch bytes of the
    // back buffer.
    if (surface.create(m_backBuffer.getWidth(), m_backBuffer.getHeight(), ISurface::FORMAT_X8R8G8B8))
        return;
    for (int32_t y = 0; y < m_backBuffer.getHeight(); ++y)
        std::memcpy(surface.getRow(y), std::as_const(m_backBuffer).getRow(y),
                    static_cast<size_t>(m_backBuffer.getPitch()));
}

std::shared_ptr<ILayer> CSoftwareRenderer::createLayer()
{
    // A missing factory gives null; the factory gets this renderer through m_self.
    return m_layerFactory ? m_layerFactory(m_self.lock()) : nullptr;
}

std::shared_ptr<ISurface> CSoftwareRenderer::createSurface()
{
    return std::make_shared<CSurface>();
}

CPixel* CSoftwareRenderer::targetRow(ISurface& target, int32_t y, int32_t x0)
{
    // x0 counts 4-byte pixels from the row start.
    return reinterpret_cast<CPixel*>(target.getRow(y)) + x0;
}

void CSoftwareRenderer::drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state)
{
    if (!m_recording) {
        drawnOutsideFrame();
        executeDraw(surface, mask, state);
        return;
    }
    CCommand command;
    command.kind = CCommand::DRAW;
    command.surface = &surface;
    command.surfaceRef = weakRef(&surface);
    command.surfaceWrites = writesOf(&surface);
    command.mask = mask;
    command.maskRef = weakRef(mask);
    command.maskWrites = writesOf(mask);
    command.state = state;
    m_commands.push_back(std::move(command));
    // The pending clear is used up by the first draw onto a target with pixels.
    const ISurface& target = m_target ? *m_target : static_cast<const ISurface&>(m_backBuffer);
    // Keeps m_clearPending in step with what executeDraw will do at replay (same A8 and row
    // tests), so the next beginFrame records the value the run ends with.
    if (m_clearPending == 1 && target.getFormat() != ISurface::FORMAT_A8 && target.getRow(0))
        m_clearPending = 0;
}

void CSoftwareRenderer::executeDraw(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state)
{
    ISurface& target = currentTarget();
    const int32_t format = target.getFormat();
    // A8 targets and targets without pixels draw nothing and keep any pending clear.
    if (format == ISurface::FORMAT_A8 || !std::as_const(target).getRow(0))
        return;
    if (mask && state.vague >= 0) {
        // When buildTransitionMask returns true the mask is dropped; otherwise m_transitionMask
        // replaces it.
        if (soft::buildTransitionMask(*mask, state.vague, state.step, m_transitionMask))
            mask = nullptr;
        else
            mask = &m_transitionMask;
    }
    soft::CLayerRaster raster;
    raster.setSimdLevel(m_simdLevel);
    // A surface drawn onto itself is always sampled into m_row instead of being read while it is
    // written.
    const bool readSource = &surface != &target;
    const bool covered = raster.setup(surface, mask, state, target.getWidth(), target.getHeight());
    const int32_t alpha = soft::layerAlpha255(state.alpha);
    // The pending clear is used up even when the layer covers nothing; the target is then only
    // cleared.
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
    // An X8R8G8B8 target is cleared here or already in executeDraw, so the layer is always blended
    // over a cleared target.
    if (target.getFormat() == ISurface::FORMAT_X8R8G8B8) {
        if (raster.coversTarget())
            target.clear();
        drawBlended(target, raster, layerMode, alpha, readSource);
        return;
    }
    // Other formats take the layer's samples through copyOntoClearedAlpha, with no clear first
    // when the layer covers the whole target.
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
    // The vector blitter for the SIMD level comes first, the scalar one as fallback; a combination
    // neither has draws nothing.
    soft::BlitRowFn blit = soft::selectSimdBlitter(m_simdLevel, format, layerMode, opaque, full);
    if (!blit)
        blit = soft::selectBlitter(format, layerMode, opaque, full);
    if (!blit)
        return;
    m_row.resize(static_cast<size_t>(target.getWidth()));
    forEachSpan(raster, [&](int32_t y, int32_t x0, int32_t x1) {
        // Rows of a whole-pixel translation are blended straight from the source.
        const CPixel* source = readSource ? raster.directRow(y, x0, x1) : nullptr;
        // directRow may give null, and is never asked for a surface drawn onto itself; such rows
        // are sampled into m_row.
        if (!source) {
            raster.sampleRow(y, x0, x1, m_row.data());
            source = m_row.data();
        }
        blit(targetRow(target, y, x0), source, x1 - x0, alpha);
    });
}

} // namespace velnora
