#include "platform/gl/gpu_layer.h"

#include <algorithm>
#include <cmath>

#include "gfx/surface.h"

namespace velnora {

std::optional<CGpuLayer> CGpuLayer::build(int32_t sourceWidth, int32_t sourceHeight, int32_t sourceFormat,
                                          bool hasMask, const CLayerDrawState& state, bool backFamily)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return std::nullopt;
    const CMatrix2D& w = state.world;
    const double det = static_cast<double>(w.a) * w.d - static_cast<double>(w.b) * w.c;
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(w.tx) || !std::isfinite(w.ty))
        return std::nullopt;

    CGpuLayer layer;
    const float left = state.hasClip() ? state.clip.left : 0.0f;
    const float top = state.hasClip() ? state.clip.top : 0.0f;
    const float width = state.hasClip() ? state.clip.width : static_cast<float>(sourceWidth);
    const float height = state.hasClip() ? state.clip.height : static_cast<float>(sourceHeight);
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    layer.m_sourceRect = { left, top, left + width, top + height };

    // Texel-centre alignment: GL samples pixel centres at +0.5, where the
    // software renderer maps them, so corners go through W unshifted (a
    // rasteriser with integer centres would need -0.5).
    // Grow the quad by one target pixel on every side: an edge moves by
    // margin * |det| / |other column|, so margin = |other column| / |det|.
    const double marginX = std::hypot(w.b, w.d) / std::fabs(det);
    const double marginY = std::hypot(w.a, w.c) / std::fabs(det);
    const double corners[4][2] = { { -marginX, -marginY },
                                   { width + marginX, -marginY },
                                   { width + marginX, height + marginY },
                                   { -marginX, height + marginY } };
    for (size_t i = 0; i < 4; ++i) {
        const double u = corners[i][0], v = corners[i][1];
        CVertex& out = layer.m_vertices[i];
        out.x = static_cast<float>(w.a * u + w.b * v + w.tx);
        out.y = static_cast<float>(w.c * u + w.d * v + w.ty);
        out.sourceX = static_cast<float>(left + u);
        out.sourceY = static_cast<float>(top + v);
        if (!std::isfinite(out.x) || !std::isfinite(out.y))
            return std::nullopt;
    }

    layer.m_pass = gpu::choosePass(state.layerMode, state.maskKind(hasMask), state.colorFilters(), backFamily);
    // The software renderer's alpha weight floor(alpha * 255 + 0.5), so both round alike.
    const double a = static_cast<double>(state.alpha) * 255.0 + 0.5;
    layer.m_alpha = !(a > 0.0) ? 0.0f : a >= 255.0 ? 1.0f : static_cast<float>(std::floor(a) / 255.0);
    layer.m_opaqueSource
        = sourceFormat == ISurface::FORMAT_X8R8G8B8 && !hasMask && state.layerMode != LAYER_MODE_COLORKEY;
    layer.m_vague = static_cast<float>(state.vague) / 255.0f;
    layer.m_step = static_cast<float>(state.step) / 255.0f;
    const uint32_t rgb = state.colorMultiply;
    layer.m_colorMultiply = { static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                              static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                              static_cast<float>(rgb & 0xff) / 255.0f };
    return layer;
}

} // namespace velnora
