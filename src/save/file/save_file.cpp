/*
 * Builds and checks the save-file container. encodeSaveFile writes "BOW", the kind byte, the
 * version and the data length as little-endian words, then deflates the data once into a buffer
 * sized by deflateBound. decodeSaveFile checks the header in order (size, magic, kind, version
 * family). Versions 1000 and 1001 hand back the bytes after the header as they are; later ones get
 * a length check, then are inflated into a buffer of exactly the recorded length. openSaveData
 * then opens the decoded data in the serializer form that matches the file's version.
 */
#include "save/file/save_file.h"

#include <zlib.h>

#include <cstring>

namespace velnora {

namespace {

// Least significant byte first; for example 1002 (0x3EA) becomes EA 03 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Reverses putU32; the caller must make sure four bytes are readable at `bytes`.
uint32_t getU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Deflate cannot expand data by more than about 1032 to 1; a recorded length
// beyond that is a forged header, refused before anything is allocated.
constexpr uint64_t kMaxInflateRatio = 1100;

// Sets the reason only when the caller asked for one, and returns nullopt so that checks can end
// with `return fail(...)`.
std::optional<CSaveFile> fail(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return std::nullopt;
}

// `out` must already have the recorded length: one inflate call with Z_FINISH fills it, and the
// result is true only when the stream ends exactly as the buffer is full.
bool inflateExactly(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&stream, Z_FINISH);
    // A stream that ends early, or still has data when the buffer is full,
    // is not the file that was written.
    const bool whole = result == Z_STREAM_END && stream.total_out == out.size();
    inflateEnd(&stream);
    return whole;
}

} // namespace

std::vector<uint8_t> encodeSaveFile(SAVE_KIND kind, const uint8_t* data, size_t size)
{
    // The magic and kind take 4 bytes, the version 4 more (kSaveHeaderSize), and the data length 4
    // more before the compressed stream.
    std::vector<uint8_t> out { 'B', 'O', 'W', static_cast<uint8_t>(kind) };
    putU32(out, static_cast<uint32_t>(kSaveFileVersion));
    putU32(out, static_cast<uint32_t>(size));
    z_stream stream {};
    // Level 9, window 15, memory level 8, the default strategy.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const size_t header = out.size();
    // deflateBound is the worst-case output size, so the single Z_FINISH call below can always
    // finish; the unused tail is trimmed after it.
    out.resize(header + deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data() + header;
    stream.avail_out = static_cast<uInt>(out.size() - header);
    const int result = deflate(&stream, Z_FINISH);
    const size_t written = stream.total_out;
    deflateEnd(&stream);
    // An empty result means the encoding failed; CSaveWriter counts an empty vector as a failed
    // write.
    if (result != Z_STREAM_END)
        return {};
    out.resize(header + written);
    return out;
}

std::optional<CSaveFile> decodeSaveFile(const uint8_t* bytes, size_t size, std::string* reason)
{
    if (size < kSaveHeaderSize)
        return fail(reason, "shorter than its header");
    if (std::memcmp(bytes, "BOW", 3) != 0)
        return fail(reason, "not a save file");
    CSaveFile file;
    const char kind = static_cast<char>(bytes[3]);
    if (kind != SAVE_KIND_SLOT && kind != SAVE_KIND_GLOBAL && kind != SAVE_KIND_SYSTEM)
        return fail(reason, "unknown kind");
    file.kind = static_cast<SAVE_KIND>(kind);
    file.version = static_cast<int32_t>(getU32(bytes + 4));
    // Accepts any version from 1000 to 1099: 1002 / 100 is 10, while 999 gives 9 and 1100 gives
    // 11, and both are refused.
    if (file.version / 100 != 10)
        return fail(reason, "unsupported version");
    if (file.version < 1002) {
        file.form = file.version == 1000 ? CSerializer::FORM_SEQUENTIAL : CSerializer::FORM_KEYED;
        file.data.assign(bytes + kSaveHeaderSize, bytes + size);
        return file;
    }
    if (size < kSaveHeaderSize + 4)
        return fail(reason, "shorter than its header");
    const uint32_t length = getU32(bytes + kSaveHeaderSize);
    const size_t compressed = size - kSaveHeaderSize - 4;
    // For example, 100 compressed bytes allow a recorded length of at most 100 * 1100 + 64 =
    // 110064; the 64 leaves room for very short streams.
    if (length > compressed * kMaxInflateRatio + 64)
        return fail(reason, "damaged compressed data");
    file.data.resize(length);
    if (!inflateExactly(bytes + kSaveHeaderSize + 4, compressed, file.data))
        return fail(reason, "damaged compressed data");
    return file;
}

bool openSaveData(CSerializer& reader, const CSaveFile& file)
{
    return reader.open(file.form, CMemory::copyOf(std::span<const uint8_t>(file.data.data(), file.data.size())));
}

} // namespace velnora
