#include "save/file/save_contents.h"

namespace velnora {

namespace {

enum GLOBAL_KEY : uint32_t { GLOBAL_READ_MARKS = 1, GLOBAL_VARIABLES = 2 };
enum SYSTEM_KEY : uint32_t { SYSTEM_VARIABLES = 1 };

} // namespace

void writeGlobalData(CSerializer& writer, const CGlobalData& data)
{
    writer.write(GLOBAL_READ_MARKS, data.readMarks);
    writer.write(GLOBAL_VARIABLES, data.variables);
}

void writeSystemData(CSerializer& writer, const CSystemData& data)
{
    writer.write(SYSTEM_VARIABLES, data.variables);
}

namespace {

// The already-read record, mark by mark, within the bounds: reading stops
// at the first mark past the totals, and a mark past the largest block
// number is left out. The map's own reader would build every set first.
READ_RESULT readReadMarks(CSerializer& reader, CGlobalData& data)
{
    if (!reader.key(GLOBAL_READ_MARKS))
        return READ_ABSENT;
    uint32_t files = 0;
    if (!reader.read(0, files))
        return READ_DAMAGED;
    uint64_t marks = 0;
    uint64_t span = 0;
    for (uint32_t f = 0; f < files; ++f) {
        std::string name;
        uint32_t count = 0;
        if (!reader.read(0, name) || !reader.read(0, count))
            return READ_DAMAGED;
        marks += kReadMarkNameCost;
        if (marks > kMaxReadMarks) {
            data.readMarksCut = true;
            return READ_OK;
        }
        std::set<int32_t>& indexes = data.readMarks[name];
        for (uint32_t i = 0; i < count; ++i) {
            int32_t index = 0;
            if (!reader.read(0, index))
                return READ_DAMAGED;
            if (index < 0 || index > kMaxReadMarkIndex) {
                data.readMarksCut = true;
                continue;
            }
            // The file's span grows to this mark when it is its last so far.
            const uint64_t grows = indexes.empty() || index > *indexes.rbegin()
                ? uint64_t(index) + 1 - (indexes.empty() ? 0 : uint64_t(*indexes.rbegin()) + 1)
                : 0;
            if (marks + 1 > kMaxReadMarks || span + grows > kMaxReadMarkSpan) {
                data.readMarksCut = true;
                return READ_OK;
            }
            if (indexes.insert(index).second) {
                ++marks;
                span += grows;
            }
        }
    }
    return READ_OK;
}

} // namespace

bool readGlobalData(CSerializer& reader, CGlobalData& data)
{
    CGlobalData read;
    if (readReadMarks(reader, read) == READ_DAMAGED
        || readKey(reader, GLOBAL_VARIABLES, read.variables) == READ_DAMAGED)
        return true;
    data = std::move(read);
    return false;
}

bool readSystemData(CSerializer& reader, CSystemData& data)
{
    CSystemData read;
    if (readKey(reader, SYSTEM_VARIABLES, read.variables) == READ_DAMAGED)
        return true;
    data = std::move(read);
    return false;
}

} // namespace velnora
