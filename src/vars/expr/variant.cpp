/*
 * Holds a script value as either a 32-bit integer or a string and converts between the two lazily.
 * getString and getInt fill the other, mutable field once and set m_cached, and every setter
 * clears m_cached so a stale conversion is redone. parseVariantInt and isNumericText supply the
 * text-to-number rule behind getInt and isNumeric.
 */
#include "vars/expr/variant.h"

#include "base/atoi.h"

#include <charconv>

namespace velnora {

namespace {

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool startsHex(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

int32_t parseVariantInt(std::string_view text)
{
    constexpr uint64_t kMax = 0xFFFFFFFFu;
    size_t pos = 0;
    unsigned base = 10;
    bool negative = false;
    // The hex prefix must be the very first bytes: " 0x10" takes the decimal path, skips the
    // space, reads "0", stops at 'x' and gives 0.
    if (startsHex(text)) {
        base = 16;
        pos = 2;
    } else {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negative = text[pos++] == '-';
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; pos < text.size(); ++pos) {
        int digit = hexDigitValue(text[pos]);
        // The first byte that is not a digit of the base ends the number, so "12ab" gives 12.
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        value = value * base + static_cast<unsigned>(digit);
        // Clamping at each step keeps value*base far inside 64 bits, so a long run of digits
        // saturates instead of wrapping.
        if (value > kMax) {
            overflow = true;
            value = kMax;
        }
    }
    uint32_t result = static_cast<uint32_t>(value);
    // Negation is done in unsigned arithmetic: "-12" becomes 0u-12, read back as -12, and an
    // overflowed "-99999999999" stays 0xFFFFFFFF, giving -1.
    if (negative && !overflow)
        result = 0u - result;
    return static_cast<int32_t>(result);
}

bool isNumericText(std::string_view text)
{
    if (text.empty())
        return false;
    if (startsHex(text)) {
        for (char c : text.substr(2))
            if (hexDigitValue(c) < 0)
                return false;
        return true;
    }
    if (text[0] == '-')
        text.remove_prefix(1);
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

CVariant::~CVariant() = default;

const std::string& CVariant::getString() const
{
    if (!m_isString && !m_cached) {
        // 16 bytes hold the longest int32 text, "-2147483648" at 11 characters.
        char buffer[16];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, m_int).ptr;
        m_string.assign(buffer, end);
        m_cached = true;
    }
    return m_string;
}

int32_t CVariant::getInt() const
{
    if (m_isString && !m_cached) {
        m_int = parseVariantInt(m_string);
        m_cached = true;
    }
    return m_int;
}

void CVariant::setString(std::string_view text)
{
    m_isString = true;
    m_cached = false;
    m_string.assign(text);
}

void CVariant::setInt(int32_t value)
{
    m_isString = false;
    m_cached = false;
    m_int = value;
}

bool CVariant::isString() const
{
    return m_isString;
}

bool CVariant::isNumeric() const
{
    return !m_isString || isNumericText(m_string);
}

bool CVariant::equalsInt(int32_t value) const
{
    return isNumeric() && getInt() == value;
}

void CVariant::appendString(std::string_view tail)
{
    if (!m_isString) {
        // Writes the decimal text into m_string before the value becomes a string, so the integer
        // 5 with tail "x" becomes "5x".
        getString();
        m_isString = true;
    }
    m_cached = false;
    m_string.append(tail);
}

void CVariant::recycle(size_t keepCapacity)
{
    // A small buffer keeps its old text, but both flags are cleared, so getString overwrites it
    // before it can be read.
    if (m_string.capacity() > keepCapacity)
        std::string().swap(m_string);
    m_isString = false;
    m_cached = false;
    m_int = 0;
}

} // namespace velnora
