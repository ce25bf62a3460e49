#pragma once
// The renderer's passes: every combination of blend kind, mask kind,
// negative, grayscale and colour multiply, numbered
//   pass = 24 * (index of blend in 0, 2, 3, 4, 5, 6, 7) + 8 * mask + 4 * negative + 2 * grayscale + multiply
// and generated as GLSL from this one table. Blends 0, 2 and 3 are finished
// by fixed-function blending (the direct family); 4 to 7 compute the whole
// result from a readable copy of the target (the back family).
//
// A pass computes the layer pixel in the software renderer's 8-bit steps
// (bilinear weights cut to 8 bits, rounded x * y / 255 products, the
// grayscale weights 77/150/29), so the two renderers agree within two levels
// rather than each rounding its own way; the back family reproduces the
// software blend exactly.
#include <array>
#include <cstdint>
#include <string>

namespace velnora::gpu {

inline constexpr std::array<int32_t, 7> kBlendNumbers = { 0, 2, 3, 4, 5, 6, 7 };
inline constexpr int32_t kPassCount = 168;

struct CPassKey {
    int32_t blend = 0; // one of kBlendNumbers
    int32_t mask = 0;  // MASK_KIND
    bool negative = false;
    bool grayscale = false;
    bool multiply = false;

    bool operator==(const CPassKey&) const = default;
};

// -1 for a blend number outside the table or a mask kind outside 0..2.
int32_t passIndex(const CPassKey& key);
CPassKey passKey(int32_t index);
// "blend_B_mask_M_nega_N_gray_G_multiply_K".
std::string passName(int32_t index);

std::string vertexShaderSource();
std::string fragmentShaderSource(int32_t index);

// Fixed-function blend factors of the direct family.
enum BLEND_FACTOR : int32_t {
    BLEND_ZERO,
    BLEND_ONE,
    BLEND_SRC_ALPHA,
    BLEND_ONE_MINUS_SRC_ALPHA,
    BLEND_SRC_COLOR,
    BLEND_ONE_MINUS_SRC_COLOR,
};

struct CPassChoice {
    int32_t pass = 0;
    bool backFamily = false; // reads the target's readable copy, blending off
    BLEND_FACTOR source = BLEND_ONE;
    BLEND_FACTOR destination = BLEND_ZERO;
};

// `colorFilters` holds COLOR_FILTER_* bits; `backFamily` is chosen by the
// caller for targets with alpha.
CPassChoice choosePass(int32_t layerMode, int32_t maskKind, uint32_t colorFilters, bool backFamily);

} // namespace velnora::gpu
