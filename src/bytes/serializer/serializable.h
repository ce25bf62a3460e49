#pragma once
// An object that writes itself to, and reads itself from, a CSerializer.

namespace velnora {

class CSerializer;

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void save(CSerializer& serializer) const = 0;
    virtual void load(CSerializer& serializer) = 0;
};

} // namespace velnora
