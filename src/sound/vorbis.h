#pragma once
// Ogg Vorbis decoded by vorbisfile into 16-bit signed little-endian PCM. The
// decoder reads through callbacks on the file object, or on its in-memory copy
// after loadToMemory.
#include "fs/file_factory.h"
#include "sound/sound.h"

#include <vector>

namespace velnora {

class CVorbis : public ISound {
public:
    // The companion is opened through `factory`, or a file of the same class
    // as the one given to open when it is null.
    explicit CVorbis(std::shared_ptr<const CFileFactory> factory = nullptr);
    ~CVorbis() override;
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;

    [[nodiscard]] bool open(std::shared_ptr<CFile> file) override;
    [[nodiscard]] bool loadToMemory() override;
    int64_t read(void* buffer, size_t bytes) override;
    void rewind() override;
    uint32_t getSampleRate() const override { return m_sampleRate; }
    uint16_t getBitsPerSample() const override { return 16; }
    uint16_t getChannels() const override { return m_channels; }
    uint32_t getDataSize() const override { return m_dataSize; }
    uint32_t getLoopPartSize() const override;

private:
    struct SDecoder;

    void close();
    [[nodiscard]] bool readInfo();
    void openCompanion();
    int64_t decode(uint8_t* buffer, size_t bytes);
    long decodeSome(uint8_t* out, size_t bytes);
    size_t takePending(uint8_t* buffer, size_t bytes);

    std::shared_ptr<const CFileFactory> m_factory;
    std::shared_ptr<CFile> m_file;
    std::unique_ptr<SDecoder> m_decoder;
    uint32_t m_sampleRate = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataSize = 0;
    std::shared_ptr<CVorbis> m_companion;
    bool m_onCompanion = false;
    bool m_ended = false;
    // The rest of a sample frame split by the previous read.
    std::vector<uint8_t> m_pending;
    size_t m_pendingRead = 0;
};

} // namespace velnora
