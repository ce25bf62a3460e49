/*
 * Saves a text tween descriptor as keyed values: the type code first, then a nested object holding
 * each field. load accepts the fields only after the type code matches. toRecords and fromRecords
 * convert between a tween list and records, and fromRecords keeps only records marked valid.
 */
#include "text/backlog/tween_info_record.h"

#include "bytes/serializer/serializer.h"

namespace velnora {

namespace {

enum RECORD_KEY : uint32_t {
    KEY_RESERVED = 1,
    KEY_RANDOM_DELAY = 2,
    KEY_EASE = 3,
    KEY_ENTIRE = 4,
    KEY_FIELDS = 5,
    KEY_TIME = 6,
    KEY_DIFF = 7,
    KEY_PARAM = 8,
    KEY_DELAY = 9,
    KEY_TYPE = 10,
};

} // namespace

void CTweenInfoRecord::save(CSerializer& serializer) const
{
    // The type code comes before the nested object, so load can reject a record without entering
    // it.
    serializer.write(KEY_TYPE, kTypeCode);
    serializer.beginObject(KEY_FIELDS);
    serializer.write(KEY_PARAM, info.param);
    serializer.write(KEY_ENTIRE, info.entire);
    serializer.write(KEY_EASE, info.ease);
    serializer.write(KEY_DIFF, info.diff);
    serializer.write(KEY_TIME, info.time);
    serializer.write(KEY_DELAY, info.delay);
    serializer.write(KEY_RANDOM_DELAY, info.randomDelay);
    serializer.write(KEY_RESERVED, info.reserved);
    // Unkeyed: read back from where the reserved value ends.
    serializer.write(0, info.out);
    serializer.endObject();
}

void CTweenInfoRecord::load(CSerializer& serializer)
{
    int32_t type = 0;
    // A missing key or a different code leaves valid false, and the fields keep their current
    // values.
    valid = serializer.read(KEY_TYPE, type) && type == kTypeCode;
    if (!valid || !serializer.beginObject(KEY_FIELDS))
        return;
    serializer.read(KEY_PARAM, info.param);
    serializer.read(KEY_ENTIRE, info.entire);
    serializer.read(KEY_EASE, info.ease);
    serializer.read(KEY_DIFF, info.diff);
    serializer.read(KEY_TIME, info.time);
    serializer.read(KEY_DELAY, info.delay);
    serializer.read(KEY_RANDOM_DELAY, info.randomDelay);
    // The unkeyed out value follows the reserved value, so it is read only when reserved was
    // found.
    if (serializer.read(KEY_RESERVED, info.reserved))
        serializer.read(0, info.out);
    serializer.endObject();
}

std::vector<CTweenInfoRecord> toRecords(const CTextLayer::TWEEN_LIST& list)
{
    std::vector<CTweenInfoRecord> records;
    records.reserve(list.size());
    for (const CTextLayer::CTweenInfo& info : list)
        records.emplace_back(info);
    return records;
}

CTextLayer::TWEEN_LIST fromRecords(const std::vector<CTweenInfoRecord>& records)
{
    CTextLayer::TWEEN_LIST list;
    // valid is set only by load, so just loaded records that matched are kept.
    for (const CTweenInfoRecord& record : records)
        if (record.valid)
            list.push_back(record.info);
    return list;
}

} // namespace velnora
