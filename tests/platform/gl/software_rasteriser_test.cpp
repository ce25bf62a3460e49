// Which GL_RENDERER strings are rasterisers on the CPU.
#include <gtest/gtest.h>

#include "platform/gl/gpu_renderer.h"

namespace velnora {
namespace {

// The match ignores case, as LLVMPIPE shows. A Mesa prefix, or an LLVM version inside a hardware
// device string, does not make a string count as software, and neither does the empty string.
TEST(SoftwareRasteriser, MesaCpuDriversAreRecognisedAndGpusAreNot)
{
    struct CCase {
        const char* device;
        bool software;
    };
    const CCase cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Mesa DRI swrast", true },
        { "Software Rasterizer", true },
        { "LLVMPIPE", true },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce GTX 1060/PCIe/SSE2", false },
        { "", false },
    };
    for (const CCase& c : cases)
        EXPECT_EQ(isSoftwareRasteriser(c.device), c.software) << c.device;
}

} // namespace
} // namespace velnora
