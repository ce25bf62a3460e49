/*
 * Holds the text drawing settings of a text layer and moves them between three forms: a keyed
 * serializer record, script parameter text, and the comma-separated property text. save writes
 * kVersion, and load uses the stored version to choose integer or float reading for the box and
 * entire values. Every read leaves a field unchanged when its key is absent, so load overwrites
 * only what the record holds. setParameter turns script units (alpha 0-255, scales in percent,
 * names) into stored units (0-1 alpha, scale factors, enum values), and toText converts back the
 * same way using the same name tables.
 */
#include "text/font_property.h"

#include "base/atoi.h"
#include "base/encoding.h"
#include "bytes/serializer/serializer.h"
#include "script/script_block.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <tuple>

namespace velnora {

namespace {

// Member numbers of the saved record.
enum KEY : uint32_t {
    // Each number is the record key of one field; save and load must use the same key for a field,
    // and renumbering makes records written earlier read that field from a different key.
    KEY_FACE = 1,
    KEY_RUBY_FACE = 2,
    KEY_LEFT = 3,
    KEY_TOP = 4,
    KEY_WIDTH = 5,
    KEY_HEIGHT = 6,
    KEY_ENTIRE_ANCHOR_X = 7,
    KEY_ENTIRE_ANCHOR_Y = 8,
    KEY_ANCHOR_CENTER = 9,
    KEY_ENTIRE_ALPHA = 10,
    KEY_ENTIRE_XSCALE = 11,
    KEY_ENTIRE_YSCALE = 12,
    KEY_ENTIRE_ROTATE = 13,
    KEY_LAYER_MODE = 14,
    KEY_VISIBLE = 15,
    KEY_ALPHA = 16,
    KEY_XSCALE = 17,
    KEY_YSCALE = 18,
    KEY_ROTATE = 19,
    KEY_SIZE = 20,
    KEY_RUBY_SIZE = 21,
    KEY_SPACE_TOP = 22,
    KEY_SPACE_MIDDLE = 23,
    KEY_SPACE_BOTTOM = 24,
    KEY_COLOR = 25,
    KEY_SHADOW_COLOR = 26,
    KEY_OUTLINE_COLOR = 27,
    KEY_ALIGN = 28,
    KEY_STYLE = 29,
    KEY_VERTICAL = 30,
    KEY_HUNG = 31,
    KEY_KERNING = 33,
    KEY_RUBY_KERNING = 34,
    KEY_VERSION = 35,
};

// The default face as raw bytes, returned by defaultFontFace for every encoding other than
// ENCODING_UTF8.
constexpr const char* kSjisGothic = "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
constexpr const char* kUtf8Gothic = "ＭＳ ゴシック";

// Pairs a STYLE bit with its script name; the order of kStyleNames fixes the order in which toText
// lists the names.
struct SStyleName {
    int32_t bit;
    const char* name;
};
constexpr SStyleName kStyleNames[] = {
    { CFontProperty::STYLE_SINGLE, "single" },       { CFontProperty::STYLE_SHADOW, "shadow" },
    { CFontProperty::STYLE_OUTLINE, "outline" },     { CFontProperty::STYLE_BOLD, "bold" },
    { CFontProperty::STYLE_ITALIC, "italic" },       { CFontProperty::STYLE_UNDERLINE, "underline" },
    { CFontProperty::STYLE_STRIKEOUT, "strikeout" },
};

// A saved float that is not a number would poison every matrix of the page.
void readFloat(CSerializer& s, uint32_t key, float& field)
{
    // The field is overwritten only when the key is present and the value finite, so a stored NaN
    // or infinity keeps the current value.
    float value = field;
    if (s.read(key, value) && std::isfinite(value))
        field = value;
}

// Version 0 stored the box and the entire values as integers.
void readInteger(CSerializer& s, uint32_t key, float& field, float scale)
{
    // The stored integer is divided by scale: entire alpha saved as 128 with scale 255 loads as
    // about 0.502, while the box values use scale 1 and load unchanged. An absent key leaves the
    // field as it was.
    int32_t value = 0;
    if (s.read(key, value))
        field = static_cast<float>(value) / scale;
}

// Script numbers go through the script block's number conversion and are narrowed to float.
float number(std::string_view text)
{
    return static_cast<float>(CScriptBlock::toNumber(std::string(text)));
}

uint32_t hexColor(std::string_view text)
{
    return CScriptBlock::toColor(std::string(text), CScriptBlock::COLOR_RGB);
}

bool boolean(std::string_view text)
{
    // Only the exact text "0" is false; any other text, such as "false" or "no", counts as true.
    return text != "0";
}

std::string hexText(uint32_t value)
{
    std::ostringstream out;
    // Uppercase hex without padding: 0xFFFFFF gives "0xFFFFFF" and 0 gives "0x0".
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

} // namespace

std::string defaultFontFace(int32_t encoding)
{
    return encoding == ENCODING_UTF8 ? std::string(kUtf8Gothic) : std::string(kSjisGothic);
}

// rubyFace copies face, which works because face is declared first in the class and is therefore
// initialised first; both start as the same default face.
CFontProperty::CFontProperty(int32_t encoding)
    : face(defaultFontFace(encoding))
    , rubyFace(face)
{
}

// Delegates with the encoding returned by processEncodingFallback.
CFontProperty::CFontProperty()
    : CFontProperty(processEncodingFallback())
{
}

void CFontProperty::save(CSerializer& s) const
{
    // Writing kVersion lets load tell this float layout from version 0 records, which stored the
    // box and entire values as integers.
    s.write(KEY_VERSION, kVersion);
    s.write(KEY_LEFT, left);
    s.write(KEY_TOP, top);
    s.write(KEY_WIDTH, width);
    s.write(KEY_HEIGHT, height);
    s.write(KEY_ENTIRE_ALPHA, entireAlpha);
    s.write(KEY_ENTIRE_ANCHOR_X, entireAnchorX);
    s.write(KEY_ENTIRE_ANCHOR_Y, entireAnchorY);
    s.write(KEY_ANCHOR_CENTER, anchorCenter);
    s.write(KEY_ENTIRE_XSCALE, entireXScale);
    s.write(KEY_ENTIRE_YSCALE, entireYScale);
    s.write(KEY_ENTIRE_ROTATE, entireRotate);
    s.write(KEY_LAYER_MODE, layerMode);
    s.write(KEY_VISIBLE, visible);
    s.write(KEY_ALPHA, alpha);
    s.write(KEY_XSCALE, xScale);
    s.write(KEY_YSCALE, yScale);
    s.write(KEY_ROTATE, rotate);
    s.write(KEY_FACE, face);
    s.write(KEY_RUBY_FACE, rubyFace);
    s.write(KEY_SIZE, size);
    s.write(KEY_RUBY_SIZE, rubySize);
    s.write(KEY_SPACE_TOP, spaceTop);
    s.write(KEY_SPACE_MIDDLE, spaceMiddle);
    s.write(KEY_SPACE_BOTTOM, spaceBottom);
    s.write(KEY_KERNING, kerning);
    s.write(KEY_RUBY_KERNING, rubyKerning);
    s.write(KEY_COLOR, color);
    s.write(KEY_SHADOW_COLOR, shadowColor);
    s.write(KEY_OUTLINE_COLOR, outlineColor);
    s.write(KEY_ALIGN, align);
    s.write(KEY_STYLE, style);
    s.write(KEY_VERTICAL, vertical);
    s.write(KEY_HUNG, hung);
}

void CFontProperty::load(CSerializer& s)
{
    // A record without a version key stays at 0 and is read as the integer layout.
    int32_t version = 0;
    s.read(KEY_VERSION, version);
    if (version == 0) {
        readInteger(s, KEY_LEFT, left, 1.0f);
        readInteger(s, KEY_TOP, top, 1.0f);
        readInteger(s, KEY_WIDTH, width, 1.0f);
        readInteger(s, KEY_HEIGHT, height, 1.0f);
        // Version 0 kept entire alpha on a 0-255 scale, so it is divided into the 0-1 range used
        // now.
        readInteger(s, KEY_ENTIRE_ALPHA, entireAlpha, 255.0f);
        readInteger(s, KEY_ENTIRE_ANCHOR_X, entireAnchorX, 1.0f);
        readInteger(s, KEY_ENTIRE_ANCHOR_Y, entireAnchorY, 1.0f);
    } else {
        readFloat(s, KEY_LEFT, left);
        readFloat(s, KEY_TOP, top);
        readFloat(s, KEY_WIDTH, width);
        readFloat(s, KEY_HEIGHT, height);
        readFloat(s, KEY_ENTIRE_ALPHA, entireAlpha);
        readFloat(s, KEY_ENTIRE_ANCHOR_X, entireAnchorX);
        readFloat(s, KEY_ENTIRE_ANCHOR_Y, entireAnchorY);
    }
    s.read(KEY_ANCHOR_CENTER, anchorCenter);
    // Scales, rotations, alpha, spacing and kerning are floats in both versions, so they are read
    // the same way whatever the version.
    readFloat(s, KEY_ENTIRE_XSCALE, entireXScale);
    readFloat(s, KEY_ENTIRE_YSCALE, entireYScale);
    readFloat(s, KEY_ENTIRE_ROTATE, entireRotate);
    s.read(KEY_LAYER_MODE, layerMode);
    s.read(KEY_VISIBLE, visible);
    readFloat(s, KEY_ALPHA, alpha);
    readFloat(s, KEY_XSCALE, xScale);
    readFloat(s, KEY_YSCALE, yScale);
    readFloat(s, KEY_ROTATE, rotate);
    // Strings, sizes, colours and enum values are read directly with no range check, so a stored
    // layer mode or alignment with no name loads as is and prints as an empty name in toText.
    s.read(KEY_FACE, face);
    s.read(KEY_RUBY_FACE, rubyFace);
    s.read(KEY_SIZE, size);
    s.read(KEY_RUBY_SIZE, rubySize);
    readFloat(s, KEY_SPACE_TOP, spaceTop);
    readFloat(s, KEY_SPACE_MIDDLE, spaceMiddle);
    readFloat(s, KEY_SPACE_BOTTOM, spaceBottom);
    readFloat(s, KEY_KERNING, kerning);
    readFloat(s, KEY_RUBY_KERNING, rubyKerning);
    s.read(KEY_COLOR, color);
    s.read(KEY_SHADOW_COLOR, shadowColor);
    s.read(KEY_OUTLINE_COLOR, outlineColor);
    s.read(KEY_ALIGN, align);
    s.read(KEY_STYLE, style);
    s.read(KEY_VERTICAL, vertical);
    s.read(KEY_HUNG, hung);
}

bool CFontProperty::operator==(const CFontProperty& o) const
{
    // std::tie builds tuples of references, so the comparison goes field by field in this order;
    // floats compare exactly, so values one rounding step apart differ.
    const auto fields = [](const CFontProperty& p) {
        return std::tie(p.left, p.top, p.width, p.height, p.entireAnchorX, p.entireAnchorY, p.anchorCenter,
                        p.entireAlpha, p.entireXScale, p.entireYScale, p.entireRotate, p.layerMode, p.visible, p.alpha,
                        p.xScale, p.yScale, p.rotate, p.face, p.rubyFace, p.size, p.rubySize, p.spaceTop,
                        p.spaceMiddle, p.spaceBottom, p.kerning, p.rubyKerning, p.color, p.shadowColor,
                        p.outlineColor, p.align, p.style, p.vertical, p.hung);
    };
    return fields(*this) == fields(o);
}

std::string CFontProperty::toText() const
{
    std::ostringstream out;
    // Nine significant digits are enough for a float to read back to the same value; left 10.5
    // prints as "10.5".
    out << std::setprecision(9) << "font";
    const auto number = [&](const char* name, float value) { out << ',' << name << ',' << value; };
    number("left", left);
    number("top", top);
    number("width", width);
    number("height", height);
    // Alpha and scales are printed in script units, the reverse of setParameter: alpha 0.5 prints
    // 127.5 and xScale 1 prints 100.
    number("entirealpha", entireAlpha * 255.0f);
    number("entireanchorx", entireAnchorX);
    number("entireanchory", entireAnchorY);
    number("entirerotate", entireRotate);
    number("alpha", alpha * 255.0f);
    number("rotate", rotate);
    // The cast keeps uint8_t from being streamed as a character; size 24 prints "24".
    out << ",size," << static_cast<int>(size);
    out << ",rubysize," << static_cast<int>(rubySize);
    number("spacetop", spaceTop);
    number("spacemiddle", spaceMiddle);
    number("spacebottom", spaceBottom);
    number("kerning", kerning);
    number("rubykerning", rubyKerning);
    number("entirexscale", entireXScale * 100.0f);
    number("entireyscale", entireYScale * 100.0f);
    number("xscale", xScale * 100.0f);
    number("yscale", yScale * 100.0f);
    out << ",color," << hexText(color);
    out << ",shadowcolor," << hexText(shadowColor);
    out << ",outlinecolor," << hexText(outlineColor);
    out << ",face," << face;
    out << ",rubyface," << rubyFace;
    // Booleans print as '1' or '0', which boolean() reads back in setParameter.
    out << ",anchorcenter," << (anchorCenter ? '1' : '0');
    out << ",visible," << (visible ? '1' : '0');
    out << ",vertical," << (vertical ? '1' : '0');
    out << ",hung," << (hung ? '1' : '0');
    const char* mode = layerModeName(layerMode);
    // A layer mode or alignment without a name leaves the value after its key empty.
    out << ",layermode," << (mode ? mode : "");
    const char* alignment = alignName(align);
    out << ",align," << (alignment ? alignment : "");
    out << ",style,";
    bool first = true;
    // Set bits are listed in table order joined by a backslash-escaped comma, so STYLE_BOLD |
    // STYLE_ITALIC (0x18) prints "bold\,italic"; style 0 leaves the value empty.
    for (const SStyleName& entry : kStyleNames) {
        if (!(style & entry.bit))
            continue;
        if (!first)
            out << "\\,";
        out << entry.name;
        first = false;
    }
    return out.str();
}

const char* CFontProperty::layerModeName(int32_t mode)
{
    switch (mode) {
    // Mode 3 has no name; only 0, 1, 2 and 4 are mapped.
    case 0: return "normal";
    case 1: return "add";
    case 2: return "multiply";
    case 4: return "screen";
    default: return nullptr;
    }
}

int32_t CFontProperty::layerModeFromName(std::string_view name)
{
    // Searches the same four modes, so each name layerModeName returns maps back to its number;
    // any other name, including a different capitalisation such as "Normal", gives -1.
    for (int32_t mode : { 0, 1, 2, 4 })
        if (name == layerModeName(mode))
            return mode;
    return -1;
}

const char* CFontProperty::alignName(int32_t value)
{
    switch (value) {
    case ALIGN_LEFT: return "left";
    case ALIGN_CENTER: return "center";
    case ALIGN_RIGHT: return "right";
    case ALIGN_EQUALIZE: return "equalize";
    default: return nullptr;
    }
}

int32_t CFontProperty::alignFromName(std::string_view name)
{
    // Relies on the alignments being the consecutive values 0 to 3.
    for (int32_t value = ALIGN_LEFT; value <= ALIGN_EQUALIZE; ++value)
        if (name == alignName(value))
            return value;
    return -1;
}

int32_t CFontProperty::styleFromNames(std::string_view names)
{
    int32_t bits = 0;
    // Splits at every comma and drops one trailing backslash, so "bold\,italic" yields "bold\" and
    // then "italic", giving 0x18.
    while (!names.empty()) {
        const size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        if (!name.empty() && name.back() == '\\')
            name.remove_suffix(1);
        // "outline_shadow" is a combined name setting shadow and outline (0x06); it is not in the
        // table, so toText prints those bits as "shadow\,outline".
        if (name == "outline_shadow") {
            bits |= STYLE_SHADOW | STYLE_OUTLINE;
            continue;
        }
        // Unknown names and empty pieces add no bits; an empty input returns 0.
        for (const SStyleName& entry : kStyleNames)
            if (name == entry.name)
                bits |= entry.bit;
    }
    return bits;
}

namespace {

// The same names setParameter accepts, in the same order; a name added to one must be added to the
// other, or isParameter and setParameter disagree.
constexpr const char* kParameters[] = {
    "left", "top", "width", "height", "entireanchorx", "entireanchory", "anchorcenter", "entirealpha",
    "entirexscale", "entireyscale", "entirerotate", "layermode", "visible", "alpha", "xscale", "yscale",
    "rotate", "face", "rubyface", "size", "rubysize", "spacetop", "spacemiddle", "spacebottom", "kerning",
    "rubykerning", "color", "shadowcolor", "outlinecolor", "align", "style", "vertical", "hung",
};

uint8_t byteSize(std::string_view text)
{
    // Clamps to the uint8_t range: "300" gives 255 and "-5" gives 0.
    const int32_t value = atoi32(text);
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

bool CFontProperty::isParameter(std::string_view name)
{
    // Linear, case-sensitive search of kParameters.
    for (const char* known : kParameters)
        if (name == known)
            return true;
    return false;
}

bool CFontProperty::setParameter(std::string_view name, std::string_view value)
{
    // Each name assigns one field and returns true, with values converted to stored units, e.g.
    // entirealpha 255 gives 1.0 and xscale 50 gives 0.5. Unlike load, numbers are not checked for
    // being finite, and style replaces the whole bit set.
    if (name == "left") left = number(value);
    else if (name == "top") top = number(value);
    else if (name == "width") width = number(value);
    else if (name == "height") height = number(value);
    else if (name == "entireanchorx") entireAnchorX = number(value);
    else if (name == "entireanchory") entireAnchorY = number(value);
    else if (name == "anchorcenter") anchorCenter = boolean(value);
    else if (name == "entirealpha") entireAlpha = number(value) / 255.0f;
    else if (name == "entirexscale") entireXScale = number(value) / 100.0f;
    else if (name == "entireyscale") entireYScale = number(value) / 100.0f;
    else if (name == "entirerotate") entireRotate = number(value);
    else if (name == "layermode") {
        // An unknown layer mode name leaves layerMode unchanged but still returns true.
        const int32_t mode = layerModeFromName(value);
        if (mode >= 0)
            layerMode = mode;
    } else if (name == "visible") visible = boolean(value);
    else if (name == "alpha") alpha = number(value) / 255.0f;
    else if (name == "xscale") xScale = number(value) / 100.0f;
    else if (name == "yscale") yScale = number(value) / 100.0f;
    else if (name == "rotate") rotate = number(value);
    else if (name == "face") face = std::string(value);
    else if (name == "rubyface") rubyFace = std::string(value);
    else if (name == "size") size = byteSize(value);
    else if (name == "rubysize") rubySize = byteSize(value);
    else if (name == "spacetop") spaceTop = number(value);
    else if (name == "spacemiddle") spaceMiddle = number(value);
    else if (name == "spacebottom") spaceBottom = number(value);
    else if (name == "kerning") kerning = number(value);
    else if (name == "rubykerning") rubyKerning = number(value);
    else if (name == "color") color = hexColor(value);
    else if (name == "shadowcolor") shadowColor = hexColor(value);
    else if (name == "outlinecolor") outlineColor = hexColor(value);
    else if (name == "align") {
        // Likewise an unknown alignment name keeps align and still counts as handled.
        const int32_t value2 = alignFromName(value);
        if (value2 >= 0)
            align = value2;
    } else if (name == "style") style = styleFromNames(value);
    else if (name == "vertical") vertical = boolean(value);
    else if (name == "hung") hung = boolean(value);
    else
        return false;
    // Reached only by a matched name; every other name returned false above.
    return true;
}

} // namespace velnora
