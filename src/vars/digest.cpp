/*
 * Thin wrappers over OpenSSL's one-shot HMAC with SHA-1 and zlib's running crc32; the CRC starts
 * at 0, zlib's initial value, and each update call extends it.
 */
#include "vars/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace velnora {

std::string hmacSha1(std::string_view key, std::string_view message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC takes the key length as int; script keys never come near that.
    const int keyLength = static_cast<int>(std::min<size_t>(key.size(), INT_MAX));
    // A failed HMAC call gives the empty string rather than a partial digest.
    if (!HMAC(EVP_sha1(), key.data(), keyLength, reinterpret_cast<const unsigned char*>(message.data()),
              message.size(), digest, &length))
        return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

void CCrc32::update(const void* bytes, size_t length)
{
    const auto* data = static_cast<const Bytef*>(bytes);
    while (length > 0) {
        // zlib takes lengths as uInt, so larger buffers are fed in pieces of at most UINT_MAX
        // bytes.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
        m_value = static_cast<uint32_t>(crc32(m_value, data, chunk));
        data += chunk;
        length -= chunk;
    }
}

} // namespace velnora
