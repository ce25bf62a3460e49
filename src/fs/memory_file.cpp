/*
 * Serves a block of bytes through the CFile interface. Reads copy from the held bytes at a
 * position that seek keeps between 0 and the byte count, and nothing is ever opened or closed.
 * copyOf turns any readable CFile into one by reading it whole from its start.
 */
#include "fs/memory_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velnora {

CMemoryFile::CMemoryFile(CMemory bytes, std::string_view path)
    : CFile(nullptr) // never opened by name: no game's context needed
    , m_bytes(std::move(bytes))
    , m_name(path)
{
}

std::shared_ptr<CFile> CMemoryFile::clone(bool copy) const
{
    // With copy false the clone is empty and has an empty path, not a second view of the same
    // bytes.
    return std::make_shared<CMemoryFile>(copy ? *this : CMemoryFile(CMemory(), ""));
}

bool CMemoryFile::open(std::string_view) { return true; }

size_t CMemoryFile::read(void* buffer, size_t length)
{
    // Seek keeps the position at most the byte count, so this subtraction cannot wrap. With 10
    // bytes, position 8 and length 5, count is 2; at the end it is 0.
    const size_t count = std::min(length, m_bytes.size() - m_position);
    if (count > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return count;
}

int CMemoryFile::seek(int64_t offset, int origin)
{
    const int64_t size = static_cast<int64_t>(m_bytes.size());
    int64_t base = 0;
    if (origin == ORIGIN_CURRENT)
        base = static_cast<int64_t>(m_position);
    else if (origin == ORIGIN_END)
        base = size;
    else if (origin != ORIGIN_START)
        return -1;
    // Any target outside 0 to the size fails and leaves the position unchanged. With 10 bytes,
    // offset -3 from the end gives 7.
    if (offset < -size || offset > size || base + offset < 0 || base + offset > size)
        return -1;
    m_position = static_cast<size_t>(base + offset);
    return 0;
}

int64_t CMemoryFile::tell() const { return static_cast<int64_t>(m_position); }

int64_t CMemoryFile::size() { return static_cast<int64_t>(m_bytes.size()); }

int CMemoryFile::close() { return 0; }

const std::string& CMemoryFile::path() const { return m_name; }

std::shared_ptr<CMemoryFile> CMemoryFile::copyOf(CFile& file)
{
    const int64_t position = file.tell();
    const int64_t size = file.size();
    if (position < 0 || size < 0 || file.seek(0, ORIGIN_START) != 0)
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    const size_t got = file.read(bytes->data(), bytes->size());
    // Back where the caller was; the copy is whole whether or not that works.
    (void)file.seek(position, ORIGIN_START);
    if (got != bytes->size())
        return nullptr;
    auto copy = std::make_shared<CMemoryFile>(CMemory(std::move(bytes)), file.path());
    (void)copy->seek(position, ORIGIN_START); // within the bytes just copied: cannot fail
    return copy;
}

} // namespace velnora
