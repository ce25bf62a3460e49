#pragma once
// A growable byte buffer made of blocks, with one read/write position.
// Writing past the end appends; reading never passes the end.
#include "bytes/buffer/memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velnora {

class CBinaryStream {
public:
    // `growth` is the capacity of the first block; later blocks are twice the
    // total so far, at least the requested size.
    explicit CBinaryStream(size_t growth = 1024);
    // Reads over `data` without copying it; a later write copies it first.
    explicit CBinaryStream(CMemory data);

    size_t size() const { return m_size; }
    size_t tell() const { return m_position; }
    // True on failure (position past the end).
    [[nodiscard]] bool seek(size_t position);

    // Writes at the position, growing the buffer as needed.
    void write(const void* bytes, size_t length);
    // Reads up to `length` bytes at the position; returns the count read.
    size_t read(void* bytes, size_t length);
    // Reads exactly `length` bytes, or nothing (position unchanged); true on failure.
    [[nodiscard]] bool readExact(void* bytes, size_t length);

    // The bytes at the position when they lie in one block, else null.
    const uint8_t* peek(size_t length) const;

    // The whole contents as one block (no copy when there is one block).
    CMemory toMemory() const;
    std::vector<uint8_t> toBytes() const;

private:
    struct SBlock {
        std::shared_ptr<uint8_t[]> owned; // null for a borrowed block
        CMemory borrowed;
        size_t start = 0; // stream offset of the first byte
        size_t used = 0;
        size_t capacity = 0;
        const uint8_t* bytes() const { return owned ? owned.get() : borrowed.data(); }
    };

    size_t blockAt(size_t position) const;
    void makeWritable();
    void appendBlock(size_t atLeast);

    std::vector<SBlock> m_blocks;
    size_t m_growth;
    size_t m_size = 0;
    size_t m_position = 0;
};

} // namespace velnora
