#pragma once
// The click-wait glyph settings of one message layer (the glyph tag): the
// layer shown at an ordinary click wait, the one shown when the page ends
// next, their positions, and whether the glyph follows the end of the text.
#include "geometry/point.h"
#include "bytes/serializer/serializable.h"

#include <string>

namespace velnora {

class CGlyphInfo : public ISerializable {
public:
    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    // Spelled out: a defaulted one would compare the interface base, which
    // has no comparison (clang rejects it).
    bool operator==(const CGlyphInfo& other) const
    {
        return homing == other.homing && enabled == other.enabled && pageEnabled == other.pageEnabled
            && layer == other.layer && pageLayer == other.pageLayer && position == other.position
            && pagePosition == other.pagePosition;
    }

    bool homing = false;
    bool enabled = false;
    bool pageEnabled = false;
    std::string layer;
    std::string pageLayer;
    TPointI position;
    TPointI pagePosition;

private:
    enum KEY : uint32_t {
        KEY_HOMING = 1,
        KEY_ENABLED,
        KEY_PAGE_ENABLED,
        KEY_LAYER,
        KEY_PAGE_LAYER,
        KEY_LEFT,
        KEY_TOP,
        KEY_PAGE_LEFT,
        KEY_PAGE_TOP,
    };
};

} // namespace velnora
