/*
 * Encodes a one-colour surface as PNG bytes for test game folders; create or encode failures show
 * up as non-fatal test failures.
 */
#include "pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/image/png.h"
#include "gfx/memory_surface.h"

namespace velnora::test {

std::string solidPng(int32_t width, int32_t height, uint32_t argb, int32_t format)
{
    CSurface surface;
    EXPECT_FALSE(surface.create(width, height, format));
    surface.fill(argb);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(CPng().encode(surface, bytes, 6, {}));
    return std::string(bytes.begin(), bytes.end());
}

} // namespace velnora::test
