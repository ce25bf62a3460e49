#pragma once
// [X] buffers of any valid format  [X] deterministic mixing  [X] WAV capture
// [ ] real output  [ ] lost buffers
//
// The audio device of headless runs: nothing plays on its own. The caller
// advances it by the milliseconds of the virtual clock; it then mixes every
// playing buffer into 16-bit stereo at 44100 Hz (clipped), which it keeps as
// the last block and, while capturing, appends to a WAV file.
#include "host/audio_device.h"
#include "platform/audio/headless_audio_buffer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace velnora::headless {

class CHeadlessAudioDevice : public host::IAudioDevice {
public:
    static constexpr uint32_t OUTPUT_RATE = 44100;

    CHeadlessAudioDevice() = default;
    ~CHeadlessAudioDevice() override;
    CHeadlessAudioDevice(const CHeadlessAudioDevice&) = delete;
    CHeadlessAudioDevice& operator=(const CHeadlessAudioDevice&) = delete;

    // Any valid format is accepted; the mix stays 16-bit stereo at 44100 Hz.
    [[nodiscard]] bool setOutputFormat(const host::SAudioFormat& format) override;
    std::shared_ptr<host::IAudioBuffer> createBuffer(const host::SAudioFormat& format, uint32_t bytes) override;

    // Mixes up to `now`; the first call sets the time of output frame 0.
    void update(uint32_t now) override;
    // Mixes the output frames that fall into the next `milliseconds`; frames
    // are counted from the total time, so small steps do not drift.
    void advance(uint32_t milliseconds);
    // Interleaved left/right samples of the last advance.
    const std::vector<int16_t>& lastMix() const { return m_lastMix; }
    uint64_t mixedFrames() const { return m_mixedFrames; }

    // Starts writing every later mix to a new WAV file; true on failure.
    [[nodiscard]] bool startCapture(const std::string& path);
    // Completes the file's sizes and closes it; true on failure.
    [[nodiscard]] bool stopCapture();

    // The 44-byte header of a 16-bit stereo 44100 Hz PCM file of `dataBytes`.
    static std::string wavHeader(uint32_t dataBytes);

private:
    void capture();

    std::vector<std::weak_ptr<CHeadlessAudioBuffer>> m_buffers;
    std::vector<int16_t> m_lastMix;
    uint64_t m_elapsed = 0;
    bool m_started = false;
    uint32_t m_lastUpdate = 0;
    uint64_t m_mixedFrames = 0;
    std::FILE* m_capture = nullptr;
    uint64_t m_capturedBytes = 0;
    bool m_captureFailed = false;
};

} // namespace velnora::headless
