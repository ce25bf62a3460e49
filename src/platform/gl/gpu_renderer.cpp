/*
 * Draws layers through OpenGL for the renderer interface. Each drawLayer resolves the target
 * surface, brings the source and mask onto the GPU, gets a pass from CGpuLayer and issues one
 * four-vertex triangle fan. Targets that are not GPU surfaces are copied into a scratch surface
 * before the draw and copied back by finishTarget afterwards. Sources and masks that are not GPU
 * surfaces are copied into their own scratch surfaces on every draw. GL names freed by surfaces
 * are taken from the shared device and deleted where the context is current. initialize must
 * succeed before any drawing call does work.
 */
#include "platform/gl/gpu_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/host_window.h"

namespace velnora {

namespace {

// A value outside the enum falls back to GL_ONE.
GLenum blendFactor(gpu::BLEND_FACTOR factor)
{
    switch (factor) {
    case gpu::BLEND_ZERO:
        return GL_ZERO;
    case gpu::BLEND_ONE:
        return GL_ONE;
    case gpu::BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case gpu::BLEND_ONE_MINUS_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case gpu::BLEND_SRC_COLOR:
        return GL_SRC_COLOR;
    case gpu::BLEND_ONE_MINUS_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    }
    return GL_ONE;
}

// Copies every row of `from` into `to`, which has the same size and format.
// A GPU surface is read without marking it for upload.
void copyRows(ISurface& to, const ISurface& from)
{
    // Each row copies the source's pitch in bytes, so the destination's rows must be at least that
    // wide. A row that either side cannot give is skipped.
    const auto* gpu = dynamic_cast<const CGpuSurface*>(&from);
    const size_t pitch = static_cast<size_t>(from.getPitch());
    for (int32_t y = 0; y < from.getHeight(); ++y) {
        const uint8_t* in = gpu ? gpu->readRow(y) : from.getRow(y);
        uint8_t* out = to.getRow(y);
        if (in && out)
            std::memcpy(out, in, pitch);
    }
}

// Scratch surfaces are kept while width, height and format all match, and re-created otherwise.
bool sameShape(const ISurface& a, const ISurface& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getFormat() == b.getFormat();
}

} // namespace

CGpuRenderer::CGpuRenderer(std::shared_ptr<IGpuContext> context)
    : m_context(std::move(context)), m_device(std::make_shared<gpu::CGpuDevice>()), m_backBuffer(m_device),
      m_scratchTarget(m_device), m_scratchFore(m_device), m_scratchMask(m_device)
{
}

// GL objects are deleted only when the renderer was ready and makeCurrent succeeded (it returns
// true on failure). The device is shut down either way.
CGpuRenderer::~CGpuRenderer()
{
    if (m_ready && !m_context->makeCurrent())
        releaseAll();
    m_device->shutDown();
}

void CGpuRenderer::releaseAll()
{
    // Surfaces hand their names to the device, and deleteReleased then deletes them, so these
    // calls must come first.
    m_backBuffer.releaseDeviceObjects();
    m_scratchTarget.releaseDeviceObjects();
    m_scratchFore.releaseDeviceObjects();
    m_scratchMask.releaseDeviceObjects();
    deleteReleased();
    m_effect.release();
    if (m_vertexArray != 0)
        glDeleteVertexArrays(1, &m_vertexArray);
    if (m_vertexBuffer != 0)
        glDeleteBuffers(1, &m_vertexBuffer);
    m_vertexArray = m_vertexBuffer = 0;
    // With m_ready false, every drawing call does nothing until initialize succeeds again.
    m_ready = false;
}

bool CGpuRenderer::initialize(host::IHostWindow* window)
{
    if (window && window->isMinimised())
        window->restore();
    return initialize();
}

bool CGpuRenderer::initialize()
{
    // Every failure path returns true and leaves the reason in m_error. makeCurrent, compile and
    // resize follow the same true-on-failure convention.
    m_error.clear();
    if (!m_context || m_context->makeCurrent()) {
        m_error = "no OpenGL context";
        return true;
    }
    // Re-initialising deletes the previous objects before making new ones.
    if (m_ready)
        releaseAll();
    // epoxy reports the version times ten, so 33 means 3.3. Non-desktop (ES) contexts are rejected
    // too.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        m_error = "OpenGL 3.3 is not available";
        return true;
    }
    const GLubyte* device = glGetString(GL_RENDERER);
    m_deviceName = device ? reinterpret_cast<const char*>(device) : "";
    if (m_effect.compile(m_error))
        return true;

    // One vertex array and buffer serve every draw. The buffer holds four vertices and is refilled
    // by each draw. Attribute 0 takes a vertex's first two floats, and attribute 1 takes two
    // floats starting at sourceX.
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(CGpuLayer::CVertex) * 4, nullptr, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(CGpuLayer::CVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(CGpuLayer::CVertex, sourceX)));

    // Nothing in this file turns these back on, so they stay off for every draw.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // m_ready is set first because resize does nothing without it. A failed resize undoes the
    // whole initialisation.
    m_ready = true;
    if (resize()) {
        releaseAll();
        return true;
    }
    return false;
}

bool CGpuRenderer::resize()
{
    if (!m_ready)
        return true;
    const TPointI size = m_context->getDrawableSize();
    if (size.x <= 0 || size.y <= 0) {
        m_error = "empty drawable";
        return true;
    }
    // The handle is requested at once, so a framebuffer that cannot be made fails here rather than
    // at the first frame.
    if (m_backBuffer.create(size.x, size.y, ISurface::FORMAT_X8R8G8B8, ISurface::CREATE_RENDER_TARGET)
        || m_backBuffer.getSurfaceHandle() == 0) {
        m_error = "no back buffer of that size";
        return true;
    }
    // resolveTarget already treats null as the back buffer.
    if (m_target == &m_backBuffer)
        m_target = nullptr;
    return false;
}

bool CGpuRenderer::beginFrame()
{
    // Always reports success, even when the context cannot be made current; then the queued names
    // simply wait.
    if (m_ready && !m_context->makeCurrent())
        deleteReleased();
    return false;
}

void CGpuRenderer::endFrame()
{
    if (!m_ready)
        return;
    // An offscreen context has no window to present to, so the commands are only flushed.
    if (!m_context->hasWindowFramebuffer()) {
        glFlush();
        return;
    }
    const TPointI size = m_context->getDrawableSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer.getSurfaceHandle());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    // Row 0 of our buffers is the top; the window's row 0 is the bottom.
    glBlitFramebuffer(0, 0, m_backBuffer.getWidth(), m_backBuffer.getHeight(), 0, size.y, size.x, 0,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The blit above stretches with nearest sampling when the back buffer and the drawable differ
    // in size, as they do between a size change and resize.
    m_context->swapBuffers();
}

void CGpuRenderer::finish()
{
    if (m_ready)
        glFinish();
}

void CGpuRenderer::deleteReleased()
{
    // Surfaces may release names on any thread. The device gathers them, and they are deleted
    // here, where the context is current. The vectors are members so their storage is reused.
    m_device->takeReleased(m_releasedTextures, m_releasedFramebuffers);
    if (!m_releasedFramebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(m_releasedFramebuffers.size()), m_releasedFramebuffers.data());
    if (!m_releasedTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(m_releasedTextures.size()), m_releasedTextures.data());
    m_releasedTextures.clear();
    m_releasedFramebuffers.clear();
}

std::shared_ptr<ILayer> CGpuRenderer::createLayer()
{
    // Null without a factory. The factory receives null when setSelf was never given an owning
    // pointer.
    return m_layerFactory ? m_layerFactory(m_self.lock()) : nullptr;
}

std::shared_ptr<ISurface> CGpuRenderer::createSurface()
{
    return std::make_shared<CGpuSurface>(m_device);
}

// The surface drawn into: the back buffer, a GPU surface, or the scratch
// mirror of a memory surface (copied in here, out in finishTarget).
CGpuSurface* CGpuRenderer::resolveTarget()
{
    if (!m_target)
        return &m_backBuffer;
    if (auto* gpu = dynamic_cast<CGpuSurface*>(m_target))
        return gpu;
    // A memory target without rows gives nothing to draw into.
    if (m_target->getWidth() <= 0 || !m_target->getRow(0))
        return nullptr;
    // The contents are copied in on every call, which marks the scratch for upload before it is
    // drawn.
    if (!sameShape(m_scratchTarget, *m_target)
        && m_scratchTarget.create(m_target->getWidth(), m_target->getHeight(), m_target->getFormat(),
                                  ISurface::CREATE_RENDER_TARGET))
        return nullptr;
    copyRows(m_scratchTarget, *m_target);
    return &m_scratchTarget;
}

void CGpuRenderer::finishTarget(CGpuSurface& target)
{
    // Only a scratch mirror needs copying back. readRow inside copyRows reads the GPU result back
    // first.
    if (&target == &m_scratchTarget && m_target)
        copyRows(*m_target, m_scratchTarget);
}

void CGpuRenderer::clearTarget(CGpuSurface& target)
{
    const uint32_t framebuffer = target.getSurfaceHandle();
    if (framebuffer == 0)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, target.getWidth(), target.getHeight());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Marking the texture changed makes the next memory access read the cleared pixels back.
    target.markTextureChanged();
}

void CGpuRenderer::clear()
{
    if (!m_ready)
        return;
    // Memory targets are cleared in memory, without going through the scratch mirror.
    if (m_target && !dynamic_cast<CGpuSurface*>(m_target)) {
        m_target->clear();
        return;
    }
    if (CGpuSurface* target = resolveTarget())
        clearTarget(*target);
}

void CGpuRenderer::captureScreen(ISurface& surface)
{
    // Nothing is copied when the surface cannot be made. Reading the back buffer reads back any
    // GPU drawing first.
    if (surface.create(getWidth(), getHeight(), ISurface::FORMAT_X8R8G8B8))
        return;
    copyRows(surface, m_backBuffer);
}

// `surface` itself when it is one of ours, else `scratch` holding a copy.
CGpuSurface* CGpuRenderer::gpuSurface(const ISurface& surface, CGpuSurface& scratch)
{
    // The cast is needed because uploading and making textures are non-const operations.
    if (auto* gpu = dynamic_cast<const CGpuSurface*>(&surface))
        return const_cast<CGpuSurface*>(gpu);
    if (surface.getWidth() <= 0 || !surface.getRow(0))
        return nullptr;
    if (!sameShape(scratch, surface) && scratch.create(surface.getWidth(), surface.getHeight(), surface.getFormat()))
        return nullptr;
    copyRows(scratch, surface);
    return &scratch;
}

uint32_t CGpuRenderer::foreTexture(CGpuSurface& surface, const CLayerDrawState& state)
{
    if (state.layerMode == LAYER_MODE_COLORKEY)
        return surface.getColorKeyedTexture(state.colorKey);
    return surface.getTexture();
}

void CGpuRenderer::drawLayer(const ISurface& surface, const ISurface* mask, const CLayerDrawState& state)
{
    if (!m_ready)
        return;
    // Queued names are deleted before this draw makes any new objects.
    deleteReleased();
    CGpuSurface* target = resolveTarget();
    if (!target || target->getFormat() == ISurface::FORMAT_A8)
        return;
    // A pending clear is honoured only when the value is exactly 1, and only once, just before
    // drawing into this target.
    if (m_clearPending == 1) {
        m_clearPending = 0;
        clearTarget(*target);
    }
    // A mask counts only when it is 8-bit and of the surface's size.
    if (mask && (mask->getFormat() != ISurface::FORMAT_A8 || mask->getWidth() != surface.getWidth()
                 || mask->getHeight() != surface.getHeight()))
        mask = nullptr;
    // Opaque targets blend with fixed-function blending. The rest (A8R8G8B8 here, since 8-bit
    // targets returned above) compute the result in the pass from a copy of the target.
    const bool backFamily = target->getFormat() != ISurface::FORMAT_X8R8G8B8;
    const std::optional<CGpuLayer> layer
        = CGpuLayer::build(surface.getWidth(), surface.getHeight(), surface.getFormat(), mask != nullptr, state,
                           backFamily);
    // A layer that build rejects skips the draw. finishTarget still runs, so a scratch mirror that
    // was just cleared gets copied back.
    CGpuSurface* fore = layer ? gpuSurface(surface, m_scratchFore) : nullptr;
    CGpuSurface* maskSurface = mask ? gpuSurface(*mask, m_scratchMask) : nullptr;
    if (!fore || (mask && !maskSurface)) {
        finishTarget(*target);
        return;
    }
    // The target's copy is read as the back texture, and as the layer when
    // a surface is drawn into itself.
    if ((backFamily || fore == target) && target->makeReadableCopy()) {
        finishTarget(*target);
        return;
    }
    // When fore is the target, getTexture returns the readable copy made above, so the pass never
    // samples the texture it writes into.
    const uint32_t foreName = foreTexture(*fore, state);
    const uint32_t maskName = maskSurface ? maskSurface->getTexture() : 0;
    if (foreName != 0 && (!maskSurface || maskName != 0))
        draw(*target, *layer, foreName, maskName);
    // Once the copy is dropped, later getTexture calls return the target's own texture again.
    target->dropReadableCopy();
    finishTarget(*target);
}

void CGpuRenderer::draw(CGpuSurface& target, const CGpuLayer& layer, uint32_t fore, uint32_t mask)
{
    // While the readable copy is valid, getTexture returns the copy, not the texture attached to
    // the framebuffer.
    const uint32_t back = layer.pass().backFamily ? target.getTexture() : 0;
    const uint32_t framebuffer = target.getSurfaceHandle();
    if (framebuffer == 0 || (layer.pass().backFamily && back == 0))
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, target.getWidth(), target.getHeight());
    // Each texture goes to its own unit. Binding 0 leaves a unit the pass does not use empty.
    glActiveTexture(GL_TEXTURE0 + gpu::CGpuEffect::kUnitBack);
    glBindTexture(GL_TEXTURE_2D, back);
    glActiveTexture(GL_TEXTURE0 + gpu::CGpuEffect::kUnitMask);
    glBindTexture(GL_TEXTURE_2D, mask);
    glActiveTexture(GL_TEXTURE0 + gpu::CGpuEffect::kUnitFore);
    glBindTexture(GL_TEXTURE_2D, fore);
    if (layer.pass().backFamily) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(blendFactor(layer.pass().source), blendFactor(layer.pass().destination));
    }
    m_effect.apply(layer, target.getWidth(), target.getHeight());
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // The layer's four vertices replace the buffer contents. Drawn as a fan, they make two
    // triangles.
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(CGpuLayer::CVertex) * 4, layer.vertices().data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The target's memory copy is now behind, and its version changes.
    target.markTextureChanged();
}

std::shared_ptr<CGpuRenderer> createGpuRenderer(std::shared_ptr<IGpuContext> context)
{
    // setSelf keeps a weak pointer, so createLayer can hand out a shared pointer without the
    // renderer owning itself.
    auto renderer = std::make_shared<CGpuRenderer>(std::move(context));
    renderer->setSelf(renderer);
    return renderer;
}

} // namespace velnora

namespace velnora {

bool isSoftwareRasteriser(std::string_view deviceName)
{
    // The match ignores case. For example, "llvmpipe (LLVM 15...)" lowercases to a string
    // containing "llvmpipe", giving true. An empty name matches nothing. The cast to unsigned char
    // keeps tolower defined for negative chars.
    std::string lower(deviceName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    for (std::string_view name : { "llvmpipe", "softpipe", "swrast", "software rasterizer" })
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

} // namespace velnora
