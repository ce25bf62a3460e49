#pragma once
// A read-only byte range over a shared buffer; copies share the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace velnora {

class CMemory {
public:
    CMemory() = default;
    // The whole of `buffer`.
    explicit CMemory(std::shared_ptr<const std::vector<uint8_t>> buffer);
    // `length` bytes from `start` of `data`, kept alive by `owner`.
    CMemory(std::shared_ptr<const void> owner, const uint8_t* data, size_t start, size_t length);

    static CMemory copyOf(std::span<const uint8_t> bytes);
    static CMemory copyOf(std::string_view bytes);

    const uint8_t* data() const { return m_data ? m_data + m_start : nullptr; }
    size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    std::span<const uint8_t> bytes() const { return { data(), m_length }; }
    std::string_view view() const { return { reinterpret_cast<const char*>(data()), m_length }; }

    // A sub-range, clamped to this one; it shares the same owner.
    CMemory sub(size_t start, size_t length) const;

private:
    const uint8_t* m_data = nullptr;
    std::shared_ptr<const void> m_owner;
    size_t m_start = 0;
    size_t m_length = 0;
};

} // namespace velnora
