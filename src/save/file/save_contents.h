#pragma once
// What saveg.dat and system.dat hold, read completely before anything is
// applied, so that a damaged file changes nothing.
#include "bytes/serializer/serializer.h"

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

// Bounds on the already-read record of saveg.dat, far above what any game
// reaches, so that a forged file cannot make every boot allocate gigabytes:
// no script has more blocks than kMaxReadMarkIndex; all script files together
// hold at most kMaxReadMarks marks (a file name counts as kReadMarkNameCost
// of them) and span at most kMaxReadMarkSpan block numbers (the engine keeps
// one bit per block up to a file's last mark).
inline constexpr int32_t kMaxReadMarkIndex = 1 << 24;
inline constexpr uint64_t kMaxReadMarks = uint64_t(1) << 22;
inline constexpr uint64_t kReadMarkNameCost = 16;
inline constexpr uint64_t kMaxReadMarkSpan = uint64_t(1) << 27;

// saveg.dat: the already-read record and the "g." variables.
struct CGlobalData {
    std::map<std::string, std::set<int32_t>> readMarks; // script file -> message blocks read
    std::map<std::string, std::string> variables;
    // Reading: marks past a bound were dropped (the rest of the file still reads).
    bool readMarksCut = false;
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
