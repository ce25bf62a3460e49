/*
 * Lays out a pack archive as the bytes 'p', 'f' and the version digit, a 32-bit little-endian
 * count or index length, the index, then every entry's contents in order. buildPackArchive builds
 * the index twice: once with zero offsets only to learn its length, then with the real offsets, so
 * the layout relies on each index form having a length that does not depend on the offset values.
 * The index form is picked by version: fixed records for 0, the keyed serializer form where
 * packIndexKeyed says so, sequential fields otherwise.
 */
#include "pack/writer/pack_writer.h"

#include "fs/pack_archive.h"
#include "fs/pack_format.h"
#include "fs/pack_file.h"
#include "bytes/serializer/serializer.h"

#include <cstring>

namespace velnora {

namespace {

// Little-endian, low byte first: 0x01020304 is appended as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A 32-bit length followed by the raw bytes, with no terminator.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<uint8_t> recordIndex(const std::vector<SPackEntry>& entries, const std::vector<uint32_t>& offsets)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::vector<uint8_t> record(PACK_RECORD_SIZE, 0);
        // The record is zero-filled and buildPackArchive rejects version 0 names of PACK_NAME_SIZE
        // bytes or more, so each copied name keeps at least one zero byte after it.
        std::memcpy(record.data(), entries[i].name.data(), entries[i].name.size());
        out.insert(out.end(), record.begin(), record.begin() + PACK_NAME_SIZE);
        putU32(out, offsets[i]);
        putU32(out, static_cast<uint32_t>(entries[i].bytes.size()));
    }
    return out;
}

// Versions 1 to 5: an empty root key table, the count, then each entry.
std::vector<uint8_t> sequentialIndex(const std::vector<SPackEntry>& entries, const std::vector<uint32_t>& offsets,
                                     int version)
{
    std::vector<uint8_t> out;
    putU32(out, 0);
    putU32(out, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        putText(out, entries[i].name);
        if (version >= 2) {
            putU32(out, 16); // member count, empty path, offset and size follow
            putU32(out, 0);
            putText(out, std::string());
        }
        putU32(out, offsets[i]);
        putU32(out, static_cast<uint32_t>(entries[i].bytes.size()));
    }
    return out;
}

// Versions 6 to 9: the serializer's keyed form with every member under id 0.
std::vector<uint8_t> keyedIndex(const std::vector<SPackEntry>& entries, const std::vector<uint32_t>& offsets)
{
    // Only an initial capacity: 64 bytes per entry plus 64.
    CSerializer writer(64 * entries.size() + 64);
    writer.write(0, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        writer.write(0, entries[i].name);
        writer.write(0, CPackFile::CFileInfo({}, offsets[i], static_cast<uint32_t>(entries[i].bytes.size())));
    }
    CMemory bytes = writer.finish();
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

std::vector<uint8_t> buildIndex(const std::vector<SPackEntry>& entries, const std::vector<uint32_t>& offsets,
                                int version)
{
    if (version == 0)
        return recordIndex(entries, offsets);
    if (packIndexKeyed(version))
        return keyedIndex(entries, offsets);
    return sequentialIndex(entries, offsets, version);
}

} // namespace

std::optional<std::vector<uint8_t>> buildPackArchive(const std::vector<SPackEntry>& entries, int version,
                                                     uint32_t base, const PACK_INDEX_KEY& indexKey)
{
    // The version is also written as a single ASCII digit after "pf", so only 0 to 9 fit.
    if (version < 0 || version > 9)
        return std::nullopt;
    uint64_t total = 0;
    for (const SPackEntry& entry : entries) {
        // Leaves room for the zero byte that ends a name in the fixed version 0 field.
        if (version == 0 && entry.name.size() >= PACK_NAME_SIZE)
            return std::nullopt;
        total += entry.bytes.size();
    }
    std::vector<uint32_t> offsets(entries.size(), 0);
    // First pass: offsets are still zero and only the index length is used.
    size_t indexLength = buildIndex(entries, offsets, version).size();
    // Version 0 offsets count from the archive start; the others from the file start.
    uint64_t data = PACK_HEADER_SIZE + indexLength + (version == 0 ? 0 : base);
    // Rejects layouts whose end, counted with base, passes UINT32_MAX, so every offset stored
    // below fits in 32 bits.
    if (data + total + base > UINT32_MAX)
        return std::nullopt;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Example: a version 8 archive with base 0, a 100-byte index and entries of 10 and 20
        // bytes puts them at PACK_HEADER_SIZE + 100 and PACK_HEADER_SIZE + 110.
        offsets[i] = static_cast<uint32_t>(data);
        data += entries[i].bytes.size();
    }
    std::vector<uint8_t> index = buildIndex(entries, offsets, version);
    // The content key comes from the index before scrambling, which changes the index in place
    // just below.
    PACK_KEY key = packContentKey(index);
    std::vector<uint8_t> out = { 'p', 'f', static_cast<uint8_t>('0' + version) };
    // Version 0 stores the entry count here; every other version stores the index length in bytes.
    putU32(out, version == 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(index.size()));
    if (packIndexScrambled(version))
        scramblePackIndex(index, indexKey);
    out.insert(out.end(), index.begin(), index.end());
    for (const SPackEntry& entry : entries) {
        size_t start = out.size();
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
        if (packContentsEnciphered(version))
            encipherPackBytes({ out.data() + start, entry.bytes.size() }, 0, key);
    }
    return out;
}

} // namespace velnora
