/*
 * Supplies the index key, either the default or one parsed from hex. It also holds the XOR
 * transforms for index and entry bytes, with SHA-1 of the index as the entry key.
 */
#include "fs/pack_format.h"

#include "base/atoi.h"

#include <openssl/evp.h>

namespace velnora {

namespace {

constexpr PACK_INDEX_KEY INDEX_SCRAMBLE = {
    0xf2, 0x44, 0x5e, 0xeb, 0x63, 0xfa, 0x62, 0x34, 0x52, 0x3f,
    0x37, 0x8c, 0xdd, 0x1c, 0x12, 0xe5, 0x9e, 0x27, 0xa9, 0xe2,
};

} // namespace

const PACK_INDEX_KEY& defaultPackIndexKey()
{
    return INDEX_SCRAMBLE;
}

std::optional<PACK_INDEX_KEY> parsePackIndexKey(std::string_view hex)
{
    PACK_INDEX_KEY key {};
    if (hex.size() != key.size() * 2)
        return std::nullopt;
    for (size_t i = 0; i < key.size(); ++i) {
        const int high = hexDigitValue(hex[2 * i]);
        const int low = hexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Each digit pair makes one byte with the first digit as the high nibble, so "a3" gives
        // 0xa3.
        key[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return key;
}

void scramblePackIndex(std::span<uint8_t> index, const PACK_INDEX_KEY& key)
{
    size_t k = 0;
    for (uint8_t& byte : index) {
        // The 20-byte key repeats, so index byte 25 is XORed with key[5].
        byte ^= key[k];
        if (++k == key.size())
            k = 0;
    }
}

PACK_KEY packContentKey(std::span<const uint8_t> index)
{
    PACK_KEY key {};
    unsigned int length = 0;
    EVP_Digest(index.data(), index.size(), key.data(), &length, EVP_sha1(), nullptr);
    return key;
}

void encipherPackBytes(std::span<uint8_t> bytes, uint64_t position, const PACK_KEY& key)
{
    // Starting at position modulo 20 lets pieces decipher alike: a read at entry position 45
    // begins with key[5].
    size_t k = static_cast<size_t>(position % PACK_KEY_SIZE);
    for (uint8_t& byte : bytes) {
        byte ^= key[k];
        if (++k == PACK_KEY_SIZE)
            k = 0;
    }
}

} // namespace velnora
