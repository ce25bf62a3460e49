/*
 * Keeps the stream's bytes in a list of contiguous blocks, each with its start offset in the
 * stream, so appending never moves earlier bytes. A stream built over CMemory starts with one
 * borrowed block, which the first write turns into an owned copy through makeWritable. blockAt
 * finds the block for a position by binary search on start offsets, and read, write and peek walk
 * on from there. toMemory hands the bytes back shared when they sit in one block, copied
 * otherwise.
 */
#include "bytes/buffer/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace velnora {

CBinaryStream::CBinaryStream(size_t growth)
    : m_growth(std::max<size_t>(growth, 16))
{
}

CBinaryStream::CBinaryStream(CMemory data)
    : m_growth(1024)
    , m_size(data.size())
{
    if (data.empty())
        return;
    SBlock block;
    block.borrowed = std::move(data);
    block.used = block.capacity = m_size;
    m_blocks.push_back(std::move(block));
}

bool CBinaryStream::seek(size_t position)
{
    if (position > m_size)
        return true;
    m_position = position;
    return false;
}

size_t CBinaryStream::blockAt(size_t position) const
{
    // Gives the last block whose start is at or below the position; with starts 0 and 1024,
    // position 1024 maps to block 1 and 1023 to block 0. It needs at least one block.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), position,
                               [](size_t pos, const SBlock& block) { return pos < block.start; });
    return static_cast<size_t>(it - m_blocks.begin()) - 1;
}

void CBinaryStream::makeWritable()
{
    // Only the lone block from the CMemory constructor can be borrowed, since appendBlock always
    // makes owned blocks.
    if (m_blocks.size() != 1 || m_blocks[0].owned)
        return;
    SBlock& block = m_blocks[0];
    // The copy gets room for appends: a 100-byte borrowed block with growth 1024 becomes 1024
    // bytes, 924 of them free.
    size_t capacity = std::max(block.used, m_growth);
    std::shared_ptr<uint8_t[]> owned(new uint8_t[capacity]);
    std::memcpy(owned.get(), block.borrowed.data(), block.used);
    block.owned = std::move(owned);
    block.borrowed = CMemory();
    block.capacity = capacity;
}

void CBinaryStream::appendBlock(size_t atLeast)
{
    // With a full first block of 1024 bytes, the next one holds max(2048, atLeast).
    size_t capacity = m_blocks.empty() ? std::max(m_growth, atLeast) : std::max(m_size * 2, atLeast);
    SBlock block;
    block.owned = std::shared_ptr<uint8_t[]>(new uint8_t[capacity]);
    block.start = m_size;
    block.capacity = capacity;
    m_blocks.push_back(std::move(block));
}

void CBinaryStream::write(const void* bytes, size_t length)
{
    makeWritable();
    auto source = static_cast<const uint8_t*>(bytes);
    // Overwrite what already exists from the position on.
    while (length > 0 && m_position < m_size) {
        SBlock& block = m_blocks[blockAt(m_position)];
        size_t at = m_position - block.start;
        size_t count = std::min(length, block.used - at);
        std::memcpy(block.owned.get() + at, source, count);
        source += count;
        length -= count;
        m_position += count;
    }
    while (length > 0) {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity)
            appendBlock(length);
        SBlock& block = m_blocks.back();
        size_t count = std::min(length, block.capacity - block.used);
        std::memcpy(block.owned.get() + block.used, source, count);
        block.used += count;
        m_size += count;
        m_position += count;
        source += count;
        length -= count;
    }
}

size_t CBinaryStream::read(void* bytes, size_t length)
{
    length = std::min(length, m_size - m_position);
    auto target = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    while (done < length) {
        const SBlock& block = m_blocks[blockAt(m_position)];
        size_t at = m_position - block.start;
        size_t count = std::min(length - done, block.used - at);
        std::memcpy(target + done, block.bytes() + at, count);
        done += count;
        m_position += count;
    }
    return done;
}

bool CBinaryStream::readExact(void* bytes, size_t length)
{
    if (length > m_size - m_position)
        return true;
    if (m_blocks.size() == 1) {
        if (length)
            std::memcpy(bytes, m_blocks[0].bytes() + m_position, length);
        m_position += length;
        return false;
    }
    read(bytes, length);
    return false;
}

const uint8_t* CBinaryStream::peek(size_t length) const
{
    if (length > m_size - m_position || m_blocks.empty())
        return nullptr;
    const SBlock& block = m_blocks[blockAt(m_position)];
    size_t at = m_position - block.start;
    // A range that crosses into the next block gives null even though the bytes exist.
    return length <= block.used - at ? block.bytes() + at : nullptr;
}

CMemory CBinaryStream::toMemory() const
{
    // A borrowed block's CMemory is returned unchanged, and an owned block is shared through its
    // shared_ptr rather than copied; any other block count, none included, is copied through
    // toBytes.
    if (m_blocks.size() == 1) {
        const SBlock& block = m_blocks[0];
        if (!block.owned)
            return block.borrowed;
        return CMemory(block.owned, block.owned.get(), 0, block.used);
    }
    return CMemory(std::make_shared<const std::vector<uint8_t>>(toBytes()));
}

std::vector<uint8_t> CBinaryStream::toBytes() const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(m_size);
    for (const SBlock& block : m_blocks)
        bytes.insert(bytes.end(), block.bytes(), block.bytes() + block.used);
    return bytes;
}

} // namespace velnora
