#pragma once
// A set of byte values, tested in constant time by the tokenizer.
#include <array>
#include <cstdint>
#include <initializer_list>

namespace velnora {

class CCharSet {
public:
    CCharSet() = default;
    CCharSet(std::initializer_list<char> chars)
    {
        for (char c : chars)
            add(c);
    }

    void add(char c) { m_bits[static_cast<uint8_t>(c)] = true; }
    void clear() { m_bits.fill(false); }
    bool contains(char c) const { return m_bits[static_cast<uint8_t>(c)]; }

private:
    std::array<bool, 256> m_bits{};
};

} // namespace velnora
