#pragma once
// RIFF/WAVE with PCM data (8 or 16 bits, mono or stereo), read straight from
// the file object.
#include "fs/file_factory.h"
#include "sound/sound.h"

namespace velnora {

class CRiffReader;

class CWave : public ISound {
public:
    // The companion is opened through `factory`, or a file of the same class
    // as the one given to open when it is null.
    explicit CWave(std::shared_ptr<const CFileFactory> factory = nullptr);

    [[nodiscard]] bool open(std::shared_ptr<CFile> file) override;
    [[nodiscard]] bool loadToMemory() override;
    int64_t read(void* buffer, size_t bytes) override;
    void rewind() override;
    uint32_t getSampleRate() const override { return m_sampleRate; }
    uint16_t getBitsPerSample() const override { return m_bitsPerSample; }
    uint16_t getChannels() const override { return m_channels; }
    uint32_t getDataSize() const override { return m_dataSize; }
    uint32_t getLoopPartSize() const override;

private:
    [[nodiscard]] bool parse();
    [[nodiscard]] bool parseFormat(CRiffReader& riff);
    void openCompanion();
    int64_t readData(void* buffer, size_t bytes);

    std::shared_ptr<const CFileFactory> m_factory;
    std::shared_ptr<CFile> m_file;
    bool m_open = false;
    uint32_t m_sampleRate = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataSize = 0;
    int64_t m_dataStart = 0;
    uint32_t m_position = 0;
    std::shared_ptr<CWave> m_companion;
    bool m_onCompanion = false;
};

} // namespace velnora
