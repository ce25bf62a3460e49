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

bool readGlobalData(CSerializer& reader, CGlobalData& data)
{
    CGlobalData read;
    if (readKey(reader, GLOBAL_READ_MARKS, read.readMarks) == READ_DAMAGED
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
