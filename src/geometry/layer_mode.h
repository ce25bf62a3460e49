#pragma once
// Layer modes, colour filters and mask kinds shared by the display tree and
// the renderers. The filter and mask values are the bits the renderers use to
// pick a blend pass.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velnora {

enum LAYER_MODE : int32_t {
    LAYER_MODE_NORMAL = 0,
    LAYER_MODE_ADD = 1,
    LAYER_MODE_MULTIPLY = 2,
    LAYER_MODE_COLORKEY = 3, // no script name
    LAYER_MODE_SCREEN = 4,
};

enum COLOR_FILTER : uint32_t {
    COLOR_FILTER_NONE = 0,
    COLOR_FILTER_MULTIPLY = 0x01,
    COLOR_FILTER_GRAYSCALE = 0x02,
    COLOR_FILTER_NEGATIVE = 0x04,
};

enum MASK_KIND : int32_t {
    MASK_NONE = 0,
    MASK_PLAIN = 1,      // alpha times the mask
    MASK_TRANSITION = 2, // rule mask with vague and step
};

// "normal", "add", "multiply", "screen"; anything else has no mode.
inline std::optional<int32_t> layerModeFromName(std::string_view name)
{
    if (name == "normal")
        return LAYER_MODE_NORMAL;
    if (name == "add")
        return LAYER_MODE_ADD;
    if (name == "multiply")
        return LAYER_MODE_MULTIPLY;
    if (name == "screen")
        return LAYER_MODE_SCREEN;
    return std::nullopt;
}

inline constexpr bool isValidLayerMode(int32_t mode)
{
    return mode >= LAYER_MODE_NORMAL && mode <= LAYER_MODE_SCREEN;
}

} // namespace velnora
