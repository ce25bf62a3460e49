#include "sound/vorbis.h"

#include "sound/companion.h"
#include "fs/memory_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace velnora {

// The decoder reads through the owner's current file, so that loadToMemory can
// swap the file under an open decoder.
struct CVorbis::SDecoder {
    OggVorbis_File file {};
    std::shared_ptr<CFile>* source = nullptr;
};

namespace {

size_t readCallback(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    CFile& file = **static_cast<std::shared_ptr<CFile>*>(source);
    return file.read(buffer, size * count) / size;
}

int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    CFile& file = **static_cast<std::shared_ptr<CFile>*>(source);
    const int origin = whence == SEEK_CUR ? CFile::ORIGIN_CURRENT
        : whence == SEEK_END              ? CFile::ORIGIN_END
                                          : CFile::ORIGIN_START;
    return file.seek(offset, origin);
}

long tellCallback(void* source)
{
    return static_cast<long>((*static_cast<std::shared_ptr<CFile>*>(source))->tell());
}

// The file object belongs to the CVorbis, which closes it.
int closeCallback(void*) { return 0; }

constexpr ov_callbacks CALLBACKS { readCallback, seekCallback, closeCallback, tellCallback };

} // namespace

CVorbis::CVorbis(std::shared_ptr<const CFileFactory> factory)
    : m_factory(std::move(factory))
{
}

CVorbis::~CVorbis() { close(); }

void CVorbis::close()
{
    if (m_decoder)
        ov_clear(&m_decoder->file);
    m_decoder.reset();
    m_file.reset();
    m_companion.reset();
    m_onCompanion = false;
    m_ended = false;
    m_pending.clear();
    m_pendingRead = 0;
    m_sampleRate = 0;
    m_channels = 0;
    m_dataSize = 0;
}

bool CVorbis::open(std::shared_ptr<CFile> file)
{
    close();
    if (!file || file->seek(0, CFile::ORIGIN_START) != 0)
        return true;
    m_file = std::move(file);
    auto decoder = std::make_unique<SDecoder>();
    decoder->source = &m_file;
    if (ov_open_callbacks(decoder->source, &decoder->file, nullptr, 0, CALLBACKS) != 0) {
        m_file.reset();
        return true;
    }
    m_decoder = std::move(decoder);
    if (readInfo()) {
        close();
        return true;
    }
    openCompanion();
    return false;
}

// Rate and channels of the first logical stream; the length must be known
// (a seekable stream) and fit the 32-bit data size.
bool CVorbis::readInfo()
{
    const vorbis_info* info = ov_info(&m_decoder->file, 0);
    const ogg_int64_t samples = ov_pcm_total(&m_decoder->file, -1);
    if (!info || info->channels < 1 || info->channels > UINT16_MAX || info->rate < 1 || info->rate > INT32_MAX
        || samples < 0)
        return true;
    const uint64_t bytes = uint64_t(samples) * uint64_t(info->channels) * 2;
    if (bytes > UINT32_MAX)
        return true;
    m_sampleRate = static_cast<uint32_t>(info->rate);
    m_channels = static_cast<uint16_t>(info->channels);
    m_dataSize = static_cast<uint32_t>(bytes);
    return false;
}

void CVorbis::openCompanion()
{
    std::shared_ptr<CFile> file = openCompanionFile(*m_file, m_factory.get());
    if (!file)
        return;
    auto companion = std::make_shared<CVorbis>(m_factory);
    if (companion->open(file) || companion->m_sampleRate != m_sampleRate || companion->m_channels != m_channels)
        return;
    m_companion = std::move(companion);
}

bool CVorbis::loadToMemory()
{
    return !m_decoder || velnora::loadToMemory(m_file, m_companion.get());
}

// One ov_read call into `out`; 0 at the end (which it marks), -1 on an error.
long CVorbis::decodeSome(uint8_t* out, size_t bytes)
{
    for (;;) {
        int section = 0;
        const int wanted = static_cast<int>(std::min<size_t>(bytes, INT_MAX));
        const long got = ov_read(&m_decoder->file, reinterpret_cast<char*>(out), wanted, 0, 2, 1, &section);
        // A hole is a gap in the data (lost pages); decoding goes on after it.
        if (got == OV_HOLE)
            continue;
        if (got == 0)
            m_ended = true;
        return got < 0 ? -1 : got;
    }
}

// The library hands out whole sample frames only; a request that ends inside
// a frame takes its start from one decoded frame kept for the next read.
int64_t CVorbis::decode(uint8_t* buffer, size_t bytes)
{
    const size_t frame = size_t(m_channels) * 2;
    size_t done = takePending(buffer, bytes);
    while (done < bytes && !m_ended) {
        const size_t whole = (bytes - done) / frame * frame;
        if (whole == 0) {
            m_pending.resize(frame);
            const long got = decodeSome(m_pending.data(), frame);
            if (got < 0)
                return -1;
            m_pending.resize(size_t(got));
            m_pendingRead = 0;
            done += takePending(buffer + done, bytes - done);
            continue;
        }
        const long got = decodeSome(buffer + done, whole);
        if (got < 0)
            return -1;
        done += size_t(got);
    }
    return static_cast<int64_t>(done);
}

size_t CVorbis::takePending(uint8_t* buffer, size_t bytes)
{
    const size_t count = std::min(bytes, m_pending.size() - m_pendingRead);
    std::copy_n(m_pending.data() + m_pendingRead, count, buffer);
    m_pendingRead += count;
    return count;
}

int64_t CVorbis::read(void* buffer, size_t bytes)
{
    if (!m_decoder)
        return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    if (m_onCompanion)
        return m_companion->read(out, bytes);
    const int64_t own = decode(out, bytes);
    if (own < 0 || !m_ended || m_pendingRead < m_pending.size() || !m_companion)
        return own;
    m_onCompanion = true;
    const int64_t rest = m_companion->read(out + own, bytes - static_cast<size_t>(own));
    return rest < 0 ? rest : own + rest;
}

void CVorbis::rewind()
{
    if (m_onCompanion)
        m_companion->rewind();
    else if (m_decoder && ov_pcm_seek(&m_decoder->file, 0) == 0) {
        m_ended = false;
        m_pending.clear();
        m_pendingRead = 0;
    }
}

uint32_t CVorbis::getLoopPartSize() const { return m_companion ? m_companion->getDataSize() : 0; }

} // namespace velnora
