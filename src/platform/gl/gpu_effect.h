#pragma once
// The compiled passes: one GL program per entry of the pass table, all built
// when the renderer starts, so drawing only ever selects a program.
#include <array>
#include <cstdint>
#include <string>

#include "platform/gl/gpu_layer.h"
#include "platform/gl/gpu_passes.h"

namespace velnora::gpu {

class CGpuEffect {
public:
    // Texture units of the three textures.
    static constexpr int32_t kUnitBack = 0;
    static constexpr int32_t kUnitFore = 1;
    static constexpr int32_t kUnitMask = 2;

    // Needs the context current. True on failure, with the compiler's log in `error`.
    bool compile(std::string& error);
    // Deletes the programs; the context must be current.
    void release();
    bool isCompiled() const { return m_compiled; }

    // Selects the pass and sets its parameters for one layer.
    void apply(const CGpuLayer& layer, int32_t targetWidth, int32_t targetHeight);

private:
    struct CPass {
        uint32_t program = 0;
        int32_t targetSize = -1;
        int32_t alpha = -1;
        int32_t vague = -1;
        int32_t step = -1;
        int32_t colorMultiply = -1;
        int32_t sourceRect = -1;
        int32_t sourceOpaque = -1;
    };

    bool compilePass(int32_t index, uint32_t vertexShader, std::string& error);

    std::array<CPass, kPassCount> m_passes {};
    bool m_compiled = false;
};

} // namespace velnora::gpu
