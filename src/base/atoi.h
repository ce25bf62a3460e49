#pragma once
// The number reading shared by settings and parameters.
#include <cstdint>
#include <string_view>

namespace velnora {

// The leading decimal integer of `text` as atoi reads it: leading white space,
// an optional sign, digits; 0 when there are none. Values beyond 32 bits
// saturate at INT32_MIN / INT32_MAX instead of being undefined.
int32_t atoi32(std::string_view text);

// The value of one hexadecimal digit (either case); -1 for any other byte.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace velnora
