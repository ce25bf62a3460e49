/*
 * Computes how the game screen is scaled and centred into the output, and where the side areas
 * covering the margins go; buildSideSurface then uses those figures to make the side surface.
 */
#include "gfx/display_fit.h"

#include <cmath>

#include "gfx/surface_ops.h"

namespace velnora {

CDisplayFit CDisplayFit::compute(int32_t cw, int32_t ch, int32_t gw, int32_t gh, bool sideCut)
{
    CDisplayFit fit;
    // Any non-positive size leaves the default fit: scale 1, no offset, no sides.
    if (cw <= 0 || ch <= 0 || gw <= 0 || gh <= 0)
        return fit;
    const float sx = static_cast<float>(cw) / static_cast<float>(gw);
    const float sy = static_cast<float>(ch) / static_cast<float>(gh);
    if (sx == 1.0f && sy == 1.0f)
        return fit;
    if (sx == sy) {
        fit.scale = sy;
        fit.mouseScale = static_cast<float>(gh) / static_cast<float>(ch);
    } else if (sideCut ? sx > sy : sx < sy) {
        fit.verticalFit = true;
        fit.scale = sx;
        fit.offsetY = (static_cast<float>(ch) - static_cast<float>(gh) * sx) * 0.5f;
        fit.mouseScale = static_cast<float>(gw) / static_cast<float>(cw);
    } else {
        fit.scale = sy;
        fit.offsetX = (static_cast<float>(cw) - static_cast<float>(gw) * sy) * 0.5f;
        fit.mouseScale = static_cast<float>(gh) / static_cast<float>(ch);
    }
    fit.view = CMatrix2D::translation(fit.offsetX, fit.offsetY);
    fit.view.scale(fit.scale, fit.scale);
    if (sideCut || sx == sy)
        return fit;
    if (fit.verticalFit) {
        fit.sideWidth = cw;
        fit.sideHeight = static_cast<int32_t>(std::floor(fit.offsetY + 0.5f));
        fit.secondSideTop = ch - fit.sideHeight;
    } else {
        fit.sideWidth = static_cast<int32_t>(std::floor(fit.offsetX + 0.5f));
        fit.sideHeight = ch;
        fit.secondSideLeft = cw - fit.sideWidth;
    }
    fit.sidesVisible = fit.sideWidth > 0 && fit.sideHeight > 0;
    return fit;
}

bool CDisplayFit::buildSideSurface(ISurface& side, const ISurface* sidePicture) const
{
    // Also true, with nothing built, when no side is shown.
    if (!sidesVisible || side.create(sideWidth, sideHeight, ISurface::FORMAT_X8R8G8B8))
        return true;
    side.fill(0xff000000u);
    if (sidePicture)
        tileSurface(side, *sidePicture);
    return false;
}

} // namespace velnora
