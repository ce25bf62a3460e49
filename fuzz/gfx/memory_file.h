/*
 * Serves reads and seeks from a caller-owned byte range without copying it; the range must outlive
 * the file. open always fails, so the range given at construction is the only content. The
 * position moves only through read and seek.
 */
#pragma once
// A read-only CFile over fuzzer bytes, so that the decoders run without disk.
#include "fs/file.h"

#include <algorithm>
#include <cstring>

namespace velnora::fuzz {

class CMemoryFile : public CFile {
public:
    CMemoryFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    bool open(std::string_view) override { return false; }
    size_t read(void* buffer, size_t length) override
    {
        // seek never sets the position past m_size, so this subtraction cannot wrap. At the end n
        // is 0, memcpy is skipped, and 0 is returned.
        const size_t n = std::min(length, m_size - m_position);
        if (n > 0)
            std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    int seek(int64_t offset, int origin) override
    {
        // Any origin other than start or current is measured from the end.
        const int64_t base = origin == ORIGIN_START ? 0
            : origin == ORIGIN_CURRENT              ? static_cast<int64_t>(m_position)
                                                    : static_cast<int64_t>(m_size);
        const int64_t target = base + offset;
        // A target outside [0, m_size] returns -1 and leaves the position unchanged. For size 10,
        // seek(-1, end) goes to 9, and seek(1, end) fails.
        if (offset > INT64_MAX / 2 || offset < -INT64_MAX / 2 || target < 0 || target > static_cast<int64_t>(m_size))
            return -1;
        m_position = static_cast<size_t>(target);
        return 0;
    }
    int64_t tell() const override { return static_cast<int64_t>(m_position); }
    int64_t size() override { return static_cast<int64_t>(m_size); }
    int close() override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace velnora::fuzz
