#pragma once
// Builds small PNG, JPEG and PSD files in memory for the decoder tests, with
// libpng and libjpeg directly (not through the code under test).
#include <cstdint>
#include <string>
#include <vector>

namespace velnora::test {

struct CPngSpec {
    uint32_t width = 1, height = 1;
    int colorType = 2; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> pixels;  // packed rows as PNG stores them (RGB order)
    std::vector<uint8_t> palette; // RGB triples
    std::vector<uint8_t> trns;    // palette alphas
    std::vector<std::pair<std::string, std::string>> texts;
};

std::string makePng(const CPngSpec& spec);
// 3 components (RGB triples) or 1 (grey), quality 100.
std::string makeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels);

// Planar R, G, B(, A) channels; compression 0 raw, 1 PackBits (literal runs only
// unless `runs` is set, which encodes each row as repeat runs where it can).
std::string makePsd(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& channels,
                    int compression, uint16_t depth = 8, uint16_t mode = 3);

} // namespace velnora::test
