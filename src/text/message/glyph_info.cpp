/*
 * Saves and loads the click-wait glyph settings as a keyed record, one key per field and separate
 * keys for each point's x and y.
 */
#include "text/message/glyph_info.h"

#include "bytes/serializer/serializer.h"

namespace velnora {

void CGlyphInfo::save(CSerializer& serializer) const
{
    serializer.write(KEY_HOMING, homing);
    serializer.write(KEY_ENABLED, enabled);
    serializer.write(KEY_PAGE_ENABLED, pageEnabled);
    serializer.write(KEY_LAYER, layer);
    serializer.write(KEY_PAGE_LAYER, pageLayer);
    serializer.write(KEY_LEFT, position.x);
    serializer.write(KEY_TOP, position.y);
    serializer.write(KEY_PAGE_LEFT, pagePosition.x);
    serializer.write(KEY_PAGE_TOP, pagePosition.y);
}

// Every field is first reset to its default, so a key missing from the record gives the default
// rather than the previous value.
void CGlyphInfo::load(CSerializer& serializer)
{
    *this = CGlyphInfo();
    serializer.read(KEY_HOMING, homing);
    serializer.read(KEY_ENABLED, enabled);
    serializer.read(KEY_PAGE_ENABLED, pageEnabled);
    serializer.read(KEY_LAYER, layer);
    serializer.read(KEY_PAGE_LAYER, pageLayer);
    serializer.read(KEY_LEFT, position.x);
    serializer.read(KEY_TOP, position.y);
    serializer.read(KEY_PAGE_LEFT, pagePosition.x);
    serializer.read(KEY_PAGE_TOP, pagePosition.y);
}

} // namespace velnora
