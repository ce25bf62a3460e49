/*
 * Keeps a memory image and a GL texture of the same pixels in step through two flags.
 * m_textureBehind is set when memory was written since the last upload, and m_memoryBehind when
 * the GPU drew since the last read-back. Row getters and writers first read GPU drawing back, then
 * mark the texture for upload. unlock, getTexture and getSurfaceHandle upload lazily on the
 * drawing thread. m_version counts every change and tells the colour-keyed texture when it is
 * stale. Released GL names go to the shared device rather than being deleted here.
 */
#include "platform/gl/gpu_surface.h"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

namespace velnora {

namespace {

struct CTextureFormat {
    GLint internal;
    GLenum format;
    GLint swizzle[4];
};

// Format 0 reads as alpha with black colour, format 1 as opaque: the texel
// values the software renderer sees.
CTextureFormat textureFormat(int32_t format)
{
    switch (format) {
    case ISurface::FORMAT_A8:
        // A8 is stored as one red channel and swizzled so sampling gives (0, 0, 0, value).
        return { GL_R8, GL_RED, { GL_ZERO, GL_ZERO, GL_ZERO, GL_RED } };
    case ISurface::FORMAT_X8R8G8B8:
        // BGRA byte order matches the memory layout, where byte 0 is blue. The alpha of an opaque
        // surface is swizzled to one, whatever is stored.
        return { GL_RGBA8, GL_BGRA, { GL_RED, GL_GREEN, GL_BLUE, GL_ONE } };
    default:
        return { GL_RGBA8, GL_BGRA, { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA } };
    }
}

void setUnpackAlignment(int32_t format)
{
    // A8 rows are width bytes long and need not be a multiple of 4. Four-byte pixels always are. A
    // row length of 0 means rows follow the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, format == ISurface::FORMAT_A8 ? 1 : 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace

CGpuSurface::CGpuSurface(std::shared_ptr<gpu::CGpuDevice> device) : m_device(std::move(device)) { }

CGpuSurface::~CGpuSurface()
{
    releaseDeviceObjects();
}

bool CGpuSurface::create(int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    // New storage makes the old GL objects useless. Memory is now the only copy and must be
    // uploaded.
    releaseDeviceObjects();
    m_memoryBehind = false;
    m_textureBehind = true;
    ++m_version;
    return CSurface::create(width, height, format, flags);
}

void CGpuSurface::lock()
{
    // Reading back first makes GPU drawing visible. The texture is then marked behind because the
    // caller may write.
    readBack();
    m_textureBehind = true;
    ++m_version;
}

uint8_t* CGpuSurface::getRow(int32_t y)
{
    readBack();
    m_textureBehind = true;
    ++m_version;
    return CSurface::getRow(y);
}

int64_t CGpuSurface::getPixel(TPointI point) const
{
    readBack();
    const uint8_t* row = memoryRow(point.y);
    // Gives -1 for an x outside the width or a y with no row. A8 gives the byte, and other formats
    // give the four bytes as one native-order word.
    if (!row || point.x < 0 || point.x >= getWidth())
        return -1;
    if (getFormat() == FORMAT_A8)
        return row[point.x];
    uint32_t value;
    std::memcpy(&value, row + static_cast<size_t>(point.x) * 4, 4);
    return value;
}

void CGpuSurface::fill(uint32_t value)
{
    // Clearing m_memoryBehind first means no read-back happens for pixels that are about to be
    // overwritten.
    m_memoryBehind = false;
    CSurface::fill(value);
    m_textureBehind = true;
    ++m_version;
}

void CGpuSurface::clear()
{
    m_memoryBehind = false;
    CSurface::clear();
    m_textureBehind = true;
    ++m_version;
}

void CGpuSurface::releaseDeviceObjects()
{
    if (m_device) {
        // The device queues the names. The renderer's deleteReleased deletes them, so this can run
        // on any thread.
        m_device->releaseFramebuffer(m_framebuffer);
        m_device->releaseTexture(m_texture);
        m_device->releaseTexture(m_copyTexture);
        m_device->releaseTexture(m_keyedTexture);
    }
    m_framebuffer = m_texture = m_copyTexture = m_keyedTexture = 0;
    m_copyValid = false;
    // What was only on the GPU is lost with it; the memory copy is what remains.
    m_memoryBehind = false;
    m_textureBehind = true;
}

bool CGpuSurface::makeTexture(uint32_t& name, const uint8_t* pixels) const
{
    // Returns true on failure: empty size, a side above GL_MAX_TEXTURE_SIZE, or a GL error during
    // the upload. With null pixels, storage is allocated unfilled.
    if (getWidth() <= 0 || getHeight() <= 0)
        return true;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (getWidth() > maxSize || getHeight() > maxSize)
        return true;
    const CTextureFormat f = textureFormat(getFormat());
    // Earlier errors are drained so that the check after glTexImage2D sees only this upload's
    // errors.
    while (glGetError() != GL_NO_ERROR) { }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Passes read texels one by one (texelFetch) and filter with the software
    // renderer's 8-bit weights, so the texture itself is never filtered.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    setUnpackAlignment(getFormat());
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, getWidth(), getHeight(), 0, f.format, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return true;
    }
    name = texture;
    // Counts four bytes per pixel whatever the format.
    if (m_device)
        m_device->addTextureBytes(static_cast<uint64_t>(getWidth()) * static_cast<uint64_t>(getHeight()) * 4u);
    return false;
}

void CGpuSurface::uploadInto(uint32_t name, const uint8_t* pixels) const
{
    glBindTexture(GL_TEXTURE_2D, name);
    setUnpackAlignment(getFormat());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, getWidth(), getHeight(), textureFormat(getFormat()).format,
                    GL_UNSIGNED_BYTE, pixels);
}

void CGpuSurface::unlock()
{
    // Nothing is pending, or the surface is empty.
    if (!m_textureBehind || getWidth() <= 0)
        return;
    const uint8_t* pixels = memoryRow(0);
    if (m_texture == 0) {
        // On failure m_textureBehind stays set, so getTexture returns 0 and a later call tries
        // again.
        if (makeTexture(m_texture, pixels))
            return;
    } else {
        uploadInto(m_texture, pixels);
    }
    m_textureBehind = false;
}

uint32_t CGpuSurface::getTexture()
{
    // While the copy is valid it stands in for the texture, and no pending upload happens.
    if (m_copyValid)
        return m_copyTexture;
    unlock();
    return m_textureBehind ? 0 : m_texture;
}

uint32_t CGpuSurface::getSurfaceHandle()
{
    unlock();
    // A texture that could not be made or updated has no framebuffer.
    if (m_texture == 0 || m_textureBehind)
        return 0;
    if (m_framebuffer != 0)
        return m_framebuffer;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A framebuffer that is not complete is deleted and 0 returned. On success it is left bound.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    m_framebuffer = framebuffer;
    return m_framebuffer;
}

bool CGpuSurface::makeReadableCopy()
{
    const uint32_t framebuffer = getSurfaceHandle();
    if (framebuffer == 0)
        return true;
    // The copy texture is made once with the surface's size and format. create releases it, so its
    // size always matches.
    if (m_copyTexture == 0 && makeTexture(m_copyTexture, nullptr))
        return true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindTexture(GL_TEXTURE_2D, m_copyTexture);
    // Copies the whole framebuffer into the copy texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, getWidth(), getHeight());
    // From here until dropReadableCopy, getTexture returns the copy.
    m_copyValid = true;
    return false;
}

uint32_t CGpuSurface::getColorKeyedTexture(uint32_t rgb)
{
    rgb &= 0xffffffu;
    // An 8-bit surface has no colour to key.
    if (getFormat() == FORMAT_A8)
        return getTexture();
    // The cache holds while the key and m_version are unchanged. Any pixel change bumps the
    // version and rebuilds the texture.
    if (m_keyedTexture != 0 && m_keyedFor == rgb && m_keyedVersion == m_version)
        return m_keyedTexture;
    readBack();
    std::vector<uint8_t> keyed(getByteSize());
    std::memcpy(keyed.data(), memoryRow(0), keyed.size());
    for (size_t i = 0; i < keyed.size(); i += 4) {
        // Bytes are B, G, R, so the value is 0xRRGGBB. With key 0xff00ff, bytes ff 00 ff give
        // 0xff00ff, so that pixel's alpha becomes 0.
        const uint32_t color = keyed[i] | (keyed[i + 1] << 8) | (static_cast<uint32_t>(keyed[i + 2]) << 16);
        keyed[i + 3] = color == rgb ? 0 : 255;
    }
    // Sampled as format 2 whatever the surface's format: the key decides alpha.
    if (m_keyedTexture == 0) {
        // makeTexture sets the swizzle of the surface's own format. It is replaced below, so an
        // X8R8G8B8 surface's forced-opaque alpha does not hide the key.
        if (makeTexture(m_keyedTexture, nullptr))
            return 0;
        glBindTexture(GL_TEXTURE_2D, m_keyedTexture);
        const CTextureFormat f = textureFormat(FORMAT_A8R8G8B8);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    }
    uploadInto(m_keyedTexture, keyed.data());
    m_keyedFor = rgb;
    m_keyedVersion = m_version;
    return m_keyedTexture;
}

void CGpuSurface::markTextureChanged()
{
    // The version bump also invalidates the colour-keyed texture.
    m_memoryBehind = true;
    ++m_version;
}

const uint8_t* CGpuSurface::readRow(int32_t y) const
{
    readBack();
    return memoryRow(y);
}

void CGpuSurface::readBack() const
{
    if (!m_memoryBehind)
        return;
    // The flag is cleared first. With no framebuffer, the GPU cannot have drawn, so memory is
    // already current.
    m_memoryBehind = false;
    if (m_framebuffer == 0 || getWidth() <= 0)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, getFormat() == FORMAT_A8 ? 1 : 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Rows come back in upload order, so memory row 0 stays row 0 and no flip is needed.
    glReadPixels(0, 0, getWidth(), getHeight(), textureFormat(getFormat()).format, GL_UNSIGNED_BYTE, memoryRow(0));
    if (getFormat() == FORMAT_X8R8G8B8) {
        // The fourth byte of an opaque surface is not kept on the GPU.
        uint8_t* p = memoryRow(0);
        const size_t size = getByteSize();
        for (size_t i = 3; i < size; i += 4)
            p[i] = 255;
    }
}

} // namespace velnora
