#pragma once
// One image layer as the GPU draws it: the quad in target pixels with the
// source position at each corner, the source rectangle that decides which
// pixels belong to the layer, and the pass with its parameters. The display
// tree's generic layer hands its state to the renderer; this is the part of
// drawing that differs from the software path.
#include <array>
#include <cstdint>
#include <optional>

#include "geometry/layer_draw_state.h"
#include "platform/gl/gpu_passes.h"

namespace velnora {

class CGpuLayer {
public:
    struct CVertex {
        float x = 0.0f, y = 0.0f;             // target pixels
        float sourceX = 0.0f, sourceY = 0.0f; // source pixels
    };
    struct CSourceRect {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f; // right and bottom exclusive
    };

    // None when nothing can be drawn: an empty source, a singular or
    // non-finite matrix. `backFamily` for targets with alpha.
    // `sourceFormat` and `hasMask` decide whether every pixel is opaque.
    static std::optional<CGpuLayer> build(int32_t sourceWidth, int32_t sourceHeight, int32_t sourceFormat,
                                          bool hasMask, const CLayerDrawState& state, bool backFamily);

    const std::array<CVertex, 4>& vertices() const { return m_vertices; }
    const CSourceRect& sourceRect() const { return m_sourceRect; }
    const gpu::CPassChoice& pass() const { return m_pass; }
    // The effect parameters: alpha (in 1/255 steps), vague and step on 0..1,
    // colour multiply as r, g, b on 0..1.
    float alpha() const { return m_alpha; }
    bool opaqueSource() const { return m_opaqueSource; }
    float vague() const { return m_vague; }
    float step() const { return m_step; }
    const std::array<float, 3>& colorMultiply() const { return m_colorMultiply; }

private:
    std::array<CVertex, 4> m_vertices;
    CSourceRect m_sourceRect;
    gpu::CPassChoice m_pass;
    float m_alpha = 1.0f;
    bool m_opaqueSource = false;
    float m_vague = 0.0f;
    float m_step = 0.0f;
    std::array<float, 3> m_colorMultiply {};
};

} // namespace velnora
