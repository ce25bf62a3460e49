#pragma once
// CFontProperty: how a text layer draws its text (box, entire transforms, per
// character transforms, faces, sizes, spacing, colours, alignment, styles).
// It saves itself through the serializer and reads and writes its script
// parameters and the property text that scripts query.
#include "bytes/serializer/serializable.h"
#include "text/text_layer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velnora {

class CFontProperty : public CTextLayer::CProperty, public ISerializable {
public:
    enum ALIGN : int32_t {
        ALIGN_LEFT = 0,
        ALIGN_CENTER = 1,
        ALIGN_RIGHT = 2,
        ALIGN_EQUALIZE = 3,
    };
    enum STYLE : int32_t {
        STYLE_SINGLE = 0x01,
        STYLE_SHADOW = 0x02,
        STYLE_OUTLINE = 0x04,
        STYLE_BOLD = 0x08,
        STYLE_ITALIC = 0x10,
        STYLE_UNDERLINE = 0x20,
        STYLE_STRIKEOUT = 0x40,
    };
    static constexpr int32_t kVersion = 1;

    // The default faces are stored in `encoding` (Shift-JIS unless UTF-8).
    explicit CFontProperty(int32_t encoding);
    CFontProperty();

    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    // "font,left,0,top,0,...": the property text of the variable queries.
    std::string toText() const;
    // Sets the field of a script parameter from its script value (alpha
    // 0-255, scales in percent, colours hexadecimal, names for layermode,
    // align and style). False when the name is no property.
    bool setParameter(std::string_view name, std::string_view value);
    static bool isParameter(std::string_view name);

    // Names of the script values; nullptr/-1 when unknown.
    static const char* layerModeName(int32_t mode);
    static int32_t layerModeFromName(std::string_view name);
    static const char* alignName(int32_t align);
    static int32_t alignFromName(std::string_view name);
    // "shadow", "outline_shadow", "bold\,italic", ...: the OR of the names.
    static int32_t styleFromNames(std::string_view names);

    bool operator==(const CFontProperty& other) const;

    float left = 0.0f;
    float top = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    float entireAnchorX = 0.0f;
    float entireAnchorY = 0.0f;
    bool anchorCenter = true;
    float entireAlpha = 1.0f;
    float entireXScale = 1.0f;
    float entireYScale = 1.0f;
    float entireRotate = 0.0f;
    int32_t layerMode = 0;
    bool visible = true;
    float alpha = 1.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float rotate = 0.0f;
    std::string face;
    std::string rubyFace;
    uint8_t size = 24;
    uint8_t rubySize = 8;
    float spaceTop = 0.0f;
    float spaceMiddle = 0.0f;
    float spaceBottom = 0.0f;
    float kerning = 0.0f;
    float rubyKerning = 0.0f;
    uint32_t color = 0xFFFFFF;
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
    int32_t align = ALIGN_LEFT;
    int32_t style = 0;
    bool vertical = false;
    bool hung = true;
};

// "ＭＳ ゴシック" in `encoding`.
std::string defaultFontFace(int32_t encoding);

} // namespace velnora
