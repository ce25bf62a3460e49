#pragma once
// Saves and loads values of foreign types held in type-erased containers.
#include <any>

namespace velnora {

class CSerializer;

class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    // Each returns true when it recognised the value's type and handled it.
    virtual bool save(CSerializer& serializer, const std::any& value) = 0;
    virtual bool load(CSerializer& serializer, std::any& value) = 0;
};

} // namespace velnora
