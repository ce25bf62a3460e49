#pragma once
// Chunk walking over a RIFF file object, bounded by the file's length.
#include "fs/file.h"

#include <cstdint>
#include <string_view>

namespace velnora {

class CRiffReader {
public:
    // `file` must stay alive as long as the reader.
    explicit CRiffReader(CFile& file);

    // True on failure (short read).
    [[nodiscard]] bool readTag(char (&tag)[4]);
    [[nodiscard]] bool readU16(uint16_t& value);
    [[nodiscard]] bool readU32(uint32_t& value);
    // Moves to an absolute position inside the file; true on failure.
    [[nodiscard]] bool seek(int64_t position);
    // Skips chunks until one with `id`; leaves the position at its contents and
    // gives its size, which is known to fit in the file. True on failure.
    // With `cut` given, a found chunk that claims more bytes than the file has
    // is cut to what is there instead of failing, and *cut tells so.
    [[nodiscard]] bool findChunk(std::string_view id, uint32_t& size, bool* cut = nullptr);
    // Moves past the chunk whose contents begin at `start`; true on failure.
    [[nodiscard]] bool endChunk(int64_t start, uint32_t size);
    int64_t position() const { return m_position; }
    int64_t length() const { return m_length; }

private:
    [[nodiscard]] bool readBytes(uint8_t* bytes, size_t count);

    CFile& m_file;
    int64_t m_length;
    int64_t m_position = 0;
};

} // namespace velnora
