/*
 * Turns a rule image into per-pixel transition alpha by computing transitionAlpha once for each of
 * the 256 rule values into a table and then mapping every mask pixel through that table.
 */
#include "gfx/soft/transition_mask.h"

#include <array>

namespace velnora::soft {

uint8_t transitionAlpha(int32_t m, int32_t vague, int32_t step)
{
    if (vague <= 0)
        return m < step ? 255 : 0;
    if (m <= step - vague)
        return 255;
    if (m >= step + vague)
        return 0;
    // Example: with vague 16, step 128 and m 120, this gives (144 - 120) * 256 / 32 = 192. Inside
    // the band m runs from 113 to 143, so the result stays between 8 and 248.
    return static_cast<uint8_t>((step + vague - m) * 256 / (2 * vague));
}

bool buildTransitionMask(const ISurface& mask, int32_t vague, int32_t step, ISurface& out)
{
    if (mask.getFormat() != ISurface::FORMAT_A8 || mask.getWidth() <= 0)
        return true;
    if (out.create(mask.getWidth(), mask.getHeight(), ISurface::FORMAT_A8))
        return true;
    std::array<uint8_t, 256> table;
    for (int32_t m = 0; m < 256; ++m)
        table[m] = transitionAlpha(m, vague, step);
    for (int32_t y = 0; y < mask.getHeight(); ++y) {
        const uint8_t* in = mask.getRow(y);
        uint8_t* row = out.getRow(y);
        for (int32_t x = 0; x < mask.getWidth(); ++x)
            row[x] = table[in[x]];
    }
    return false;
}

} // namespace velnora::soft
