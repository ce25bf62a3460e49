/*
 * Builds CMemory views, each a base pointer, an offset and a length, plus the shared owner that
 * keeps the bytes alive.
 */
#include "bytes/buffer/memory.h"

#include <algorithm>

namespace velnora {

CMemory::CMemory(std::shared_ptr<const std::vector<uint8_t>> buffer)
    : m_data(buffer ? buffer->data() : nullptr)
    , m_owner(buffer)
    , m_length(buffer ? buffer->size() : 0)
{
}

// A null data pointer gives an empty range, whatever length says.
CMemory::CMemory(std::shared_ptr<const void> owner, const uint8_t* data, size_t start, size_t length)
    : m_data(data)
    , m_owner(std::move(owner))
    , m_start(start)
    , m_length(data ? length : 0)
{
}

CMemory CMemory::copyOf(std::span<const uint8_t> bytes)
{
    return CMemory(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
}

CMemory CMemory::copyOf(std::string_view bytes)
{
    auto begin = reinterpret_cast<const uint8_t*>(bytes.data());
    return copyOf(std::span<const uint8_t>(begin, bytes.size()));
}

CMemory CMemory::sub(size_t start, size_t length) const
{
    start = std::min(start, m_length);
    // Both bounds clamp: for a 10-byte view, sub(8, 5) is 2 bytes and sub(20, 1) is empty.
    length = std::min(length, m_length - start);
    return CMemory(m_owner, m_data, m_start + start, length);
}

} // namespace velnora
