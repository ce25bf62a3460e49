/*
 * Holds the process-wide engine encoding and tells whether a byte opens a multibyte character, and
 * how many bytes follow it, in Shift JIS, EUC-JP or UTF-8.
 */
#include "app/config/encoding.h"

#include <atomic>

namespace velnora {

namespace {
// Written once by start-up, read by every thread afterwards.
std::atomic<ENCODING> g_engineEncoding{ENCODING_UTF8};
} // namespace

ENCODING engineEncoding()
{
    return g_engineEncoding.load(std::memory_order_relaxed);
}

void setEngineEncoding(ENCODING encoding)
{
    g_engineEncoding.store(encoding, std::memory_order_relaxed);
}

bool isLeadByte(uint8_t byte, ENCODING encoding, int& trailing)
{
    trailing = 0;
    if (byte < 0x80)
        return false;
    switch (encoding) {
    case ENCODING_SJIS:
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
            trailing = 1;
            return true;
        }
        return false;
    case ENCODING_EUCJP:
        if ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) {
            trailing = 1;
            return true;
        }
        return false;
    case ENCODING_UTF8:
    default: {
        int ones = 0;
        // Counts the leading one bits: 0xE3 (1110 0011) gives three, so two bytes follow; bytes
        // 0x80 to 0xBF give zero trailing bytes yet still return true.
        for (uint8_t mask = 0x80; mask != 0 && (byte & mask); mask >>= 1)
            ++ones;
        trailing = ones - 1;
        return true;
    }
    }
}

} // namespace velnora
