#pragma once
// Checksums and message authentication used by the var tag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velnora {

// The 20-byte HMAC-SHA1 (RFC 2104) of `message` under `key`.
std::string hmacSha1(std::string_view key, std::string_view message);

// CRC-32 of ISO-HDLC (zlib, PNG), fed block by block.
class CCrc32 {
public:
    void update(const void* bytes, size_t length);
    uint32_t value() const { return m_value; }

private:
    uint32_t m_value = 0;
};

} // namespace velnora
