/*
 * Reads a leading decimal integer the way C atoi does, skipping white space and one optional sign,
 * but saturating instead of overflowing.
 */
#include "base/atoi.h"

#include <limits>

namespace velnora {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int32_t atoi32(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // A negative value may reach 2147483648, so that INT32_MIN survives the final negation; 64
    // bits hold it.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Clamping at every digit keeps value * 10 within 64 bits, however many digits follow.
        if (value > limit)
            value = limit; // keep scanning digits, clamped
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace velnora
