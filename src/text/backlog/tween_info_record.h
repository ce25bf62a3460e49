#pragma once
// The saved form of one text tween descriptor: a type code under key 10 and
// the fields in a nested object under key 5. A record with another type code
// is not a descriptor and is skipped when read.
#include "bytes/serializer/serializable.h"
#include "text/text_layer.h"

#include <cstdint>

namespace velnora {

class CTweenInfoRecord : public ISerializable {
public:
    static constexpr int32_t kTypeCode = 1;

    CTweenInfoRecord() = default;
    explicit CTweenInfoRecord(const CTextLayer::CTweenInfo& info) : info(info) { }

    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    CTextLayer::CTweenInfo info;
    bool valid = false; // after load: the type code matched
};

// A list as records, and back (records of another type are dropped).
std::vector<CTweenInfoRecord> toRecords(const CTextLayer::TWEEN_LIST& list);
CTextLayer::TWEEN_LIST fromRecords(const std::vector<CTweenInfoRecord>& records);

} // namespace velnora
