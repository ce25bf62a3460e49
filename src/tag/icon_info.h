#pragma once
// An indicator or icon layer of one message layer, as a slot stores it: the
// automatic-mode indicators and the backlog icons. The running game keeps
// only the layer names of the enabled ones.
#include "bytes/serializer/serializable.h"
#include "bytes/serializer/serializer.h"

#include <map>
#include <string>

namespace velnora {

class CIconInfo : public ISerializable {
public:
    using NAMES = std::map<std::string, std::string>;
    using MAP = std::map<std::string, CIconInfo>;

    void save(CSerializer& serializer) const override
    {
        serializer.write(KEY_ENABLED, enabled);
        serializer.write(KEY_LAYER, layer);
    }
    void load(CSerializer& serializer) override
    {
        *this = CIconInfo();
        serializer.read(KEY_ENABLED, enabled);
        serializer.read(KEY_LAYER, layer);
    }
    bool operator==(const CIconInfo& other) const { return enabled == other.enabled && layer == other.layer; }

    static MAP fromNames(const NAMES& names)
    {
        MAP icons;
        for (const auto& [messageLayer, iconLayer] : names) {
            CIconInfo& icon = icons[messageLayer];
            icon.enabled = true;
            icon.layer = iconLayer;
        }
        return icons;
    }
    // A disabled entry is no icon at all.
    static NAMES toNames(const MAP& icons)
    {
        NAMES names;
        for (const auto& [messageLayer, icon] : icons)
            if (icon.enabled)
                names[messageLayer] = icon.layer;
        return names;
    }

    bool enabled = false;
    std::string layer;

private:
    enum KEY : uint32_t {
        KEY_ENABLED = 1,
        KEY_LAYER = 2,
    };
};

} // namespace velnora
