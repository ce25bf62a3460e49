#pragma once
// A scratch game folder as the current directory, and builders for the sound
// files the tests open from it.
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnora::test {

// Little-endian byte string builder.
class CBytes {
public:
    CBytes& tag(std::string_view t) { m_bytes += t; return *this; }
    CBytes& u16(uint16_t v) { return byte(v).byte(v >> 8); }
    CBytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    CBytes& byte(unsigned v) { m_bytes += static_cast<char>(v & 0xFF); return *this; }
    CBytes& raw(std::string_view bytes) { m_bytes += bytes; return *this; }
    // A chunk header with the true size of `contents`, then the contents.
    CBytes& chunk(std::string_view id, std::string_view contents) { return tag(id).u32(uint32_t(contents.size())).raw(contents); }
    const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The 16 bytes of a PCM "fmt " chunk, with consistent rate fields.
inline std::string pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return CBytes().u16(tag).u16(channels).u32(rate).u32(align * rate).u16(align).u16(bits).str();
}

// A RIFF/WAVE file around the given chunks (already framed).
inline std::string riffWave(std::string_view chunks)
{
    return CBytes().tag("RIFF").u32(uint32_t(chunks.size() + 4)).tag("WAVE").raw(chunks).str();
}

inline std::string simpleWave(std::string_view pcm, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16)
{
    return riffWave(CBytes().chunk("fmt ", pcmFormat(channels, rate, bits)).chunk("data", pcm).str());
}

class CSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
    }
    void TearDown() override { m_cwd.reset(); }

    // The file opened by name, or null.
    std::shared_ptr<CFile> openFile(const std::string& name) const
    {
        auto file = std::make_shared<CVelnoraPackFile>(m_files);
        return file->open(name) ? nullptr : file;
    }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
};

// Everything a sound delivers, read in pieces of `step` bytes.
template <class TSound>
std::string readAll(TSound& sound, size_t limit, size_t step = 7)
{
    std::string out;
    std::vector<char> buffer(step);
    while (out.size() < limit) {
        const int64_t got = sound.read(buffer.data(), std::min(step, limit - out.size()));
        if (got <= 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    return out;
}

} // namespace velnora::test
