#include "display/child_order.h"

#include <algorithm>

namespace velnora {

namespace {

std::string_view digitsOf(std::string_view name)
{
    return !name.empty() && name.front() == '-' ? name.substr(1) : name;
}

// Compares numeric names of any length without overflow: sign, then digit
// count after leading zeros, then the digits.
int compareNumeric(std::string_view a, std::string_view b)
{
    auto magnitude = [](std::string_view digits) {
        const size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    const std::string_view ma = magnitude(digitsOf(a));
    const std::string_view mb = magnitude(digitsOf(b));
    const bool negA = !a.empty() && a.front() == '-' && !ma.empty();
    const bool negB = !b.empty() && b.front() == '-' && !mb.empty();
    if (negA != negB)
        return negA ? -1 : 1;
    int order = 0;
    if (ma.size() != mb.size())
        order = ma.size() < mb.size() ? -1 : 1;
    else
        order = ma.compare(mb) < 0 ? -1 : (ma.compare(mb) > 0 ? 1 : 0);
    return negA ? -order : order;
}

} // namespace

bool isNumericName(std::string_view name)
{
    const std::string_view digits = digitsOf(name);
    if (digits.empty())
        return name.empty(); // "" is numeric, "-" alone is not
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool childNameLess(std::string_view a, std::string_view b)
{
    const bool numericA = isNumericName(a);
    const bool numericB = isNumericName(b);
    if (numericA != numericB)
        return numericA;
    if (numericA) {
        const int order = compareNumeric(a, b);
        if (order != 0)
            return order < 0;
        // Equal values ("1", "01", "-0") must still be distinct keys.
    }
    return a < b;
}

} // namespace velnora
