// CSdlWindow's picture presenter: a streaming texture of the picture's size
// drawn into a target rectangle of the drawable, black around it.
#include <cstring>

#include "platform/sdl/sdl_window.h"
#include "platform/sdl/sdl_window_state.h"

namespace velnora::sdl {

namespace {

// Tiles the margin picture over `area` from its top-left corner.
void tileMargin(CSdlWindow::CState& state, const SDL_Rect& area)
{
    if (area.w <= 0 || area.h <= 0)
        return;
    SDL_RenderSetClipRect(state.renderer, &area);
    for (int32_t y = area.y; y < area.y + area.h; y += state.marginHeight)
        for (int32_t x = area.x; x < area.x + area.w; x += state.marginWidth) {
            const SDL_Rect tile { x, y, state.marginWidth, state.marginHeight };
            SDL_RenderCopy(state.renderer, state.marginTexture, nullptr, &tile);
        }
    SDL_RenderSetClipRect(state.renderer, nullptr);
}

// The margins around `target`: left and right, or top and bottom.
void drawMargins(CSdlWindow::CState& state, const host::CRect& target)
{
    int width = 0;
    int height = 0;
    if (!state.marginTexture || SDL_GetRendererOutputSize(state.renderer, &width, &height) != 0)
        return;
    if (target.x > 0 || target.x + target.width < width) {
        tileMargin(state, { 0, 0, target.x, height });
        tileMargin(state, { target.x + target.width, 0, width - target.x - target.width, height });
    } else if (target.y > 0 || target.y + target.height < height) {
        tileMargin(state, { 0, 0, width, target.y });
        tileMargin(state, { 0, target.y + target.height, width, height - target.y - target.height });
    }
}

bool drawPicture(CSdlWindow::CState& state, const host::CPictureView& picture, const host::CRect& target)
{
    if (!state.texture || state.textureWidth != picture.width || state.textureHeight != picture.height) {
        if (state.texture)
            SDL_DestroyTexture(state.texture);
        // B, G, R, X bytes are ARGB8888 on a little-endian machine
        state.texture = SDL_CreateTexture(
            state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        if (!state.texture)
            return true;
        state.textureWidth = picture.width;
        state.textureHeight = picture.height;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(state.texture, nullptr, &pixels, &pitch) != 0)
        return true;
    const size_t row = static_cast<size_t>(picture.width) * 4u;
    for (int32_t y = 0; y < picture.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
            picture.pixels + static_cast<ptrdiff_t>(y) * picture.pitch, row);
    }
    SDL_UnlockTexture(state.texture);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    drawMargins(state, target);
    const SDL_Rect dst { target.x, target.y, target.width, target.height };
    return SDL_RenderCopy(state.renderer, state.texture, nullptr, &dst) != 0;
}

// Whether `picture` at `target` is what the last present showed.
bool isShown(const CSdlWindow::CState& state, const host::CPictureView& picture, const host::CRect& target)
{
    const host::CPictureView& last = state.lastView;
    if (!last.pixels || last.width != picture.width || last.height != picture.height
        || last.pitch < picture.width * 4 || !(state.lastTarget == target))
        return false;
    const size_t row = static_cast<size_t>(picture.width) * 4u;
    for (int32_t y = 0; y < picture.height; ++y) {
        if (std::memcmp(last.pixels + static_cast<ptrdiff_t>(y) * last.pitch,
                picture.pixels + static_cast<ptrdiff_t>(y) * picture.pitch, row)
            != 0)
            return false;
    }
    return true;
}

} // namespace

bool CSdlWindow::presentPicture(const host::CPictureView& picture, const host::CRect& target)
{
    if (!m->renderer || !picture.pixels || picture.width <= 0 || picture.height <= 0
        || picture.pitch < picture.width * 4)
        return true;
    // an unchanged frame is on screen already unless the window lost it
    // (exposed, resized, fullscreen): most games redraw every frame at a wait
    if (!m->outputStale && isShown(*m, picture, target))
        return false;
    if (drawPicture(*m, picture, target))
        return true;
    SDL_RenderPresent(m->renderer);
    m->outputStale = false;
    ++m->picturesShown;
    // keep the picture: the back buffer is undefined after a present, and a
    // read-back draws the frame again
    m->lastPicture.resize(static_cast<size_t>(picture.pitch) * static_cast<size_t>(picture.height));
    std::memcpy(m->lastPicture.data(), picture.pixels, m->lastPicture.size());
    m->lastView = picture;
    m->lastView.pixels = m->lastPicture.data();
    m->lastTarget = target;
    return false;
}

void CSdlWindow::setMarginPicture(const host::CPictureView& picture)
{
    if (m->marginTexture) {
        SDL_DestroyTexture(m->marginTexture);
        m->marginTexture = nullptr;
    }
    m->outputStale = true;
    if (!m->renderer || !picture.pixels || picture.width <= 0 || picture.height <= 0
        || picture.pitch < picture.width * 4)
        return;
    m->marginTexture = SDL_CreateTexture(
        m->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    if (!m->marginTexture)
        return;
    // The side picture is opaque, whatever its alpha bytes say.
    SDL_SetTextureBlendMode(m->marginTexture, SDL_BLENDMODE_NONE);
    if (SDL_UpdateTexture(m->marginTexture, nullptr, picture.pixels, picture.pitch) != 0) {
        SDL_DestroyTexture(m->marginTexture);
        m->marginTexture = nullptr;
        return;
    }
    m->marginWidth = picture.width;
    m->marginHeight = picture.height;
}

bool CSdlWindow::readOutput(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    if (!m->renderer || !m->lastView.pixels)
        return true;
    if (drawPicture(*m, m->lastView, m->lastTarget))
        return true;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(m->renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return true;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    if (SDL_RenderReadPixels(m->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0)
        return true;
    width = w;
    height = h;
    return false;
}

} // namespace velnora::sdl
