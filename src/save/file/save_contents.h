#pragma once
// What saveg.dat and system.dat hold, read completely before anything is
// applied, so that a damaged file changes nothing.
#include "save/serializer/serializer.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace velnora {

// A keyed value is either absent (it keeps its default), read, or present
// but unreadable (the file is damaged).
enum READ_RESULT { READ_ABSENT, READ_OK, READ_DAMAGED };

template <class T> READ_RESULT readKey(CSerializer& reader, uint32_t k, T& value)
{
    if (!reader.key(k))
        return READ_ABSENT;
    return reader.read(k, value) ? READ_OK : READ_DAMAGED;
}

// saveg.dat: the already-read record and the "g." variables.
struct CGlobalData {
    std::map<std::string, std::set<int32_t>> readMarks; // script file -> message blocks read
    std::map<std::string, std::string> variables;
};

// system.dat: the "s." variables.
struct CSystemData {
    std::map<std::string, std::string> variables;
};

void writeGlobalData(CSerializer& writer, const CGlobalData& data);
void writeSystemData(CSerializer& writer, const CSystemData& data);
// True on failure (a value present but damaged); `data` is then unchanged.
[[nodiscard]] bool readGlobalData(CSerializer& reader, CGlobalData& data);
[[nodiscard]] bool readSystemData(CSerializer& reader, CSystemData& data);

} // namespace velnora
