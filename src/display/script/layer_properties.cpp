/*
 * Converts layer tag parameter strings into numbers, booleans and number lists, and applies the
 * shared display properties to an object. find returns a pointer into the map or null, and every
 * setter below runs only when its key is present.
 */
#include "display/script/layer_properties.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/atoi.h"
#include "geometry/layer_mode.h"
#include "script/script_block.h"
#include "display/display_object.h"

namespace velnora::layer_params {

int32_t toInt(const std::string& text)
{
    return atoi32(text);
}

bool toBool(const std::string& text)
{
    return text != "0";
}

// Splits the text at every comma and reads each piece with toNumber. "0,0,640,480" gives four
// numbers, an empty text gives one, and "1,,2" gives three.
std::vector<double> toNumbers(const std::string& text)
{
    std::vector<double> numbers;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        numbers.push_back(CScriptBlock::toNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

const std::string* find(const PARAMS& params, const char* key)
{
    const auto it = params.find(key);
    return it == params.end() ? nullptr : &it->second;
}

// Properties are applied in the order written, each only when its key is present. alpha runs 0 to
// 255 and is mapped to 0 to 1, so 255 gives 1.0. xscale and yscale are percentages, so 150 gives
// 1.5.
void applyProperties(IDisplayObject& object, const PARAMS& params)
{
    auto number = [&](const char* key, auto apply) {
        if (const std::string* text = find(params, key))
            apply(static_cast<float>(CScriptBlock::toNumber(*text)));
    };
    auto flag = [&](const char* key, auto apply) {
        if (const std::string* text = find(params, key))
            apply(toBool(*text));
    };
    number("left", [&](float v) { object.setLeft(v); });
    number("top", [&](float v) { object.setTop(v); });
    number("alpha", [&](float v) { object.setAlpha(v / 255.0f); });
    number("anchorx", [&](float v) { object.setAnchorX(v); });
    number("anchory", [&](float v) { object.setAnchorY(v); });
    number("rotate", [&](float v) { object.setRotate(v); });
    number("xscale", [&](float v) { object.setXScale(v / 100.0f); });
    number("yscale", [&](float v) { object.setYScale(v / 100.0f); });
    flag("reversex", [&](bool v) { object.setReverseX(v); });
    flag("reversey", [&](bool v) { object.setReverseY(v); });
    if (const std::string* text = find(params, "clip")) {
        const std::vector<double> clip = toNumbers(*text);
        // A clip list with any count other than four is ignored. A layermode name that
        // layerModeFromName does not recognise is also ignored.
        if (clip.size() == 4)
            object.setClip(TRectF { static_cast<float>(clip[0]), static_cast<float>(clip[1]),
                                    static_cast<float>(clip[2]), static_cast<float>(clip[3]) });
    }
    if (const std::string* text = find(params, "layermode")) {
        if (std::optional<int32_t> mode = layerModeFromName(*text))
            object.setLayerMode(*mode);
    }
    flag("negative", [&](bool v) { object.setNegative(v); });
    flag("grayscale", [&](bool v) { object.setGrayscale(v); });
    if (const std::string* text = find(params, "colormultiply"))
        object.setColorMultiply(CScriptBlock::toColor(*text, CScriptBlock::COLOR_AS_WRITTEN));
    flag("visible", [&](bool v) { object.setVisible(v); });
}

} // namespace velnora::layer_params
