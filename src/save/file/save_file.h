#pragma once
// The save-file container: "BOW", a kind byte, the version and, from version
// 1002 on, the length of the serialized data followed by that data as a zlib
// stream. Versions 1000 and 1001 hold the data uncompressed after the
// version (1000 in the serializer's sequential form).
#include "bytes/serializer/serializer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnora {

enum SAVE_KIND : char {
    SAVE_KIND_SLOT = 'S',
    SAVE_KIND_GLOBAL = 'G', // saveg.dat
    SAVE_KIND_SYSTEM = 'X', // system.dat
};

inline constexpr int32_t kSaveFileVersion = 1002;
inline constexpr size_t kSaveHeaderSize = 8;

// A decoded file: its kind, version and serialized data.
struct CSaveFile {
    SAVE_KIND kind = SAVE_KIND_SLOT;
    int32_t version = 0;
    CSerializer::FORM form = CSerializer::FORM_KEYED;
    std::vector<uint8_t> data;
};

// Header and compressed data of a file of `kind` holding `data`.
std::vector<uint8_t> encodeSaveFile(SAVE_KIND kind, const uint8_t* data, size_t size);

// The file's kind, version and data; nullopt when it is damaged, with the
// reason in `reason` (English, for the log): too short, bad magic, unknown
// kind or version, or a zlib stream that does not inflate to the recorded length.
std::optional<CSaveFile> decodeSaveFile(const uint8_t* bytes, size_t size, std::string* reason = nullptr);

// Opens `file`'s data in its form for reading; true on failure.
[[nodiscard]] bool openSaveData(CSerializer& reader, const CSaveFile& file);

} // namespace velnora
