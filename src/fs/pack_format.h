#pragma once
// Constants and transforms of the pack archive layout, shared by the reader
// and the archive builder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velnora {

inline constexpr size_t PACK_HEADER_SIZE = 7;   // "pf", version digit, count or index length
inline constexpr size_t PACK_RECORD_SIZE = 268; // version 0: name, offset, size
inline constexpr size_t PACK_NAME_SIZE = 260;
inline constexpr size_t PACK_KEY_SIZE = 20;
inline constexpr int PACK_PATCH_COUNT = 1000;   // patches "<path>.000" to "<path>.999"
inline constexpr uint32_t PACK_PROGRAM_BASE_FIELD = 28; // program files: where the base offset is

using PACK_KEY = std::array<uint8_t, PACK_KEY_SIZE>;
// The sequence that scrambles the index of versions 3, 5, 7 and 9. Ours is
// the default; archives made with another open when it is given.
using PACK_INDEX_KEY = std::array<uint8_t, PACK_KEY_SIZE>;

inline bool packIndexScrambled(int version) { return version == 3 || version == 5 || version == 7 || version == 9; }
inline bool packIndexKeyed(int version) { return version >= 6; }
inline bool packContentsEnciphered(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

const PACK_INDEX_KEY& defaultPackIndexKey();
// Exactly 40 hexadecimal digits (either case); nullopt otherwise.
std::optional<PACK_INDEX_KEY> parsePackIndexKey(std::string_view hex);
// XORs index bytes with the scramble sequence; applying it twice restores them.
void scramblePackIndex(std::span<uint8_t> index, const PACK_INDEX_KEY& key = defaultPackIndexKey());
// The content key: SHA-1 of the unscrambled index bytes.
PACK_KEY packContentKey(std::span<const uint8_t> index);
// XORs bytes that start at `position` in an entry with the key; its own inverse.
void encipherPackBytes(std::span<uint8_t> bytes, uint64_t position, const PACK_KEY& key);

inline uint32_t readLittle32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace velnora
