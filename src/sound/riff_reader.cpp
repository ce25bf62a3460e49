/*
 * Reads little-endian fields and walks RIFF chunks through a CFile. It keeps its own position so
 * that each read and seek stays within the length taken at construction.
 */
#include "sound/riff_reader.h"

namespace velnora {

CRiffReader::CRiffReader(CFile& file)
    : m_file(file)
    , m_length(file.size())
{
}

bool CRiffReader::readBytes(uint8_t* bytes, size_t count)
{
    // A negative length fails every read, and a read that would pass the end is refused before
    // touching the file.
    if (m_length < 0 || m_position + static_cast<int64_t>(count) > m_length)
        return true;
    if (m_file.read(bytes, count) != count)
        return true;
    m_position += static_cast<int64_t>(count);
    return false;
}

bool CRiffReader::readTag(char (&tag)[4]) { return readBytes(reinterpret_cast<uint8_t*>(tag), 4); }

bool CRiffReader::readU16(uint16_t& value)
{
    uint8_t b[2];
    if (readBytes(b, 2))
        return true;
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return false;
}

bool CRiffReader::readU32(uint32_t& value)
{
    uint8_t b[4];
    if (readBytes(b, 4))
        return true;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return false;
}

bool CRiffReader::seek(int64_t position)
{
    if (position < 0 || position > m_length || m_file.seek(position, CFile::ORIGIN_START) != 0)
        return true;
    m_position = position;
    return false;
}

// RIFF pads odd chunks to an even length, but some writers leave the pad out:
// a zero byte where the next chunk id would begin can only be the pad.
bool CRiffReader::endChunk(int64_t start, uint32_t size)
{
    // Example: contents at 100 with size 7 end at 107. If byte 107 is zero it is taken as the pad
    // and the position ends at 108; otherwise it seeks back to 107.
    const int64_t end = start + size;
    if (seek(end))
        return true;
    uint8_t pad = 1;
    if (size % 2 == 0 || end >= m_length)
        return false;
    if (readBytes(&pad, 1) || pad != 0)
        return seek(end);
    return false;
}

bool CRiffReader::findChunk(std::string_view id, uint32_t& size, bool* cut)
{
    if (cut)
        *cut = false;
    for (;;) {
        char tag[4];
        if (readTag(tag) || readU32(size))
            return true;
        const bool found = std::string_view(tag, 4) == id;
        // A chunk claiming more than remains is an error unless it is the one sought and cut was
        // given. Then size becomes what is left, for example 40 for a claimed 100.
        if (size > m_length - m_position) {
            if (!found || !cut)
                return true;
            size = static_cast<uint32_t>(m_length - m_position);
            *cut = true;
        }
        if (found)
            return false;
        if (endChunk(m_position, size))
            return true;
    }
}

} // namespace velnora
