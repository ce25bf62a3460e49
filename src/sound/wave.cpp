/*
 * Parses a RIFF/WAVE header and accepts only plain PCM: mono or stereo, 8 or 16 bits, with a
 * consistent block align and byte rate. It then reads the data chunk straight from the file,
 * counting bytes against the data size. If a companion file opens with the same format, a read
 * that runs past the end of the sound's own data continues into the companion. From then on, read
 * and rewind act on the companion alone, and getLoopPartSize reports the companion's size. open,
 * parse and loadToMemory return true on failure.
 */
#include "sound/wave.h"

#include "sound/companion.h"
#include "fs/memory_file.h"
#include "sound/riff_reader.h"

#include <algorithm>
#include <cstring>

namespace velnora {

namespace {

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint32_t FORMAT_CHUNK_MIN = 16;

} // namespace

CWave::CWave(std::shared_ptr<const CFileFactory> factory)
    : m_factory(std::move(factory))
{
}

bool CWave::open(std::shared_ptr<CFile> file)
{
    *this = CWave(m_factory);
    if (!file)
        return true;
    m_file = std::move(file);
    if (parse()) {
        // Without a file m_open stays false, and read then returns -1.
        m_file.reset();
        return true;
    }
    m_open = true;
    openCompanion();
    return false;
}

bool CWave::parse()
{
    CRiffReader riff(*m_file);
    char tag[4];
    uint32_t riffSize = 0;
    uint32_t size = 0;
    if (riff.seek(0) || riff.readTag(tag) || std::memcmp(tag, "RIFF", 4) != 0 || riff.readU32(riffSize)
        || riff.readTag(tag) || std::memcmp(tag, "WAVE", 4) != 0)
        return true;
    if (riff.findChunk("fmt ", size) || size < FORMAT_CHUNK_MIN)
        return true;
    const int64_t formatStart = riff.position();
    // Recorders that stream to disk often leave the data size unfinished (0 or
    // too large); play the whole frames that are actually there.
    bool cut = false;
    // endChunk steps past any format bytes beyond the 16 that were read before the data chunk is
    // searched for.
    if (parseFormat(riff) || riff.endChunk(formatStart, size) || riff.findChunk("data", size, &cut))
        return true;
    if (cut)
        size -= size % (static_cast<uint32_t>(m_channels) * (m_bitsPerSample / 8));
    m_dataSize = size;
    // Kept so rewind can seek back to the first sample.
    m_dataStart = riff.position();
    return false;
}

// Only what a PCM sound buffer can play: 1 or 2 channels of 8 or 16 bits.
bool CWave::parseFormat(CRiffReader& riff)
{
    uint16_t tag = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    if (riff.readU16(tag) || riff.readU16(m_channels) || riff.readU32(m_sampleRate) || riff.readU32(bytesPerSecond)
        || riff.readU16(blockAlign) || riff.readU16(m_bitsPerSample))
        return true;
    if (tag != FORMAT_PCM || (m_channels != 1 && m_channels != 2) || m_sampleRate == 0
        || (m_bitsPerSample != 8 && m_bitsPerSample != 16))
        return true;
    // For stereo 16-bit at 44100 Hz, blockAlign must be 4 and bytesPerSecond 176400; the product
    // is formed in 64 bits.
    return blockAlign != m_channels * m_bitsPerSample / 8 || bytesPerSecond != uint64_t(blockAlign) * m_sampleRate;
}

void CWave::openCompanion()
{
    std::shared_ptr<CFile> file = openCompanionFile(*m_file, m_factory.get());
    if (!file)
        return;
    auto companion = std::make_shared<CWave>(m_factory);
    // A companion whose rate, channels or bits differ is dropped, and the sound plays without one.
    if (companion->open(file) || companion->m_sampleRate != m_sampleRate || companion->m_channels != m_channels
        || companion->m_bitsPerSample != m_bitsPerSample)
        return;
    m_companion = std::move(companion);
}

bool CWave::loadToMemory()
{
    return !m_open || velnora::loadToMemory(m_file, m_companion.get());
}

int64_t CWave::readData(void* buffer, size_t bytes)
{
    // At the end of the data wanted is 0, so the file is not touched.
    const size_t wanted = std::min<size_t>(bytes, m_dataSize - m_position);
    if (wanted == 0)
        return 0;
    const size_t got = m_file->read(buffer, wanted);
    m_position += static_cast<uint32_t>(got);
    // A file that shrank after the open ends early.
    if (got < wanted)
        m_position = m_dataSize;
    return static_cast<int64_t>(got);
}

int64_t CWave::read(void* buffer, size_t bytes)
{
    if (!m_open)
        return -1;
    if (m_onCompanion)
        return m_companion->read(buffer, bytes);
    const int64_t own = readData(buffer, bytes);
    // A full read stays on the sound's own data even at its exact end; the next read gets 0, falls
    // short and switches.
    if (static_cast<size_t>(own) == bytes || !m_companion)
        return own;
    m_onCompanion = true;
    const int64_t rest = m_companion->read(static_cast<uint8_t*>(buffer) + own, bytes - static_cast<size_t>(own));
    return rest < 0 ? rest : own + rest;
}

void CWave::rewind()
{
    if (m_onCompanion) {
        m_companion->rewind();
        return;
    }
    // After the switch only the companion restarts, so the sound's own data is never played again.
    // A failed seek leaves the position unchanged.
    if (m_open && m_file->seek(m_dataStart, CFile::ORIGIN_START) == 0)
        m_position = 0;
}

uint32_t CWave::getLoopPartSize() const { return m_companion ? m_companion->getDataSize() : 0; }

} // namespace velnora
