#pragma once
// [X] lock/unlock with wrap  [X] once/looping  [X] volume and pan  [X] any rate
// [ ] lost buffers (memory is never taken back)
//
// A sound buffer of the headless device. Its play cursor moves only when the
// device mixes; sources at other rates are stepped sample-and-hold, exactly in
// integer arithmetic, so runs repeat bit for bit.
#include "host/audio_buffer.h"

#include <cstddef>
#include <vector>

namespace velnora::headless {

class CHeadlessAudioBuffer : public host::IAudioBuffer {
public:
    CHeadlessAudioBuffer(const host::SAudioFormat& format, uint32_t bytes, uint32_t outputRate);

    const host::SAudioFormat& format() const override { return m_format; }
    uint32_t size() const override { return static_cast<uint32_t>(m_bytes.size()); }
    [[nodiscard]] bool lock(uint32_t offset, uint32_t bytes, host::SAudioLock& lock) override;
    [[nodiscard]] bool unlock(const host::SAudioLock& lock) override;
    [[nodiscard]] bool play(bool loop) override;
    [[nodiscard]] bool stop() override;
    bool isPlaying() const override { return m_playing; }
    [[nodiscard]] bool getCurrentPosition(uint32_t& play, uint32_t& write) const override;
    [[nodiscard]] bool setCurrentPosition(uint32_t play) override;
    [[nodiscard]] bool setVolume(int32_t hundredthsOfDecibel) override;
    [[nodiscard]] bool setPan(int32_t hundredthsOfDecibel) override;
    int32_t volume() const override { return m_volume; }
    int32_t pan() const override { return m_pan; }
    bool isLost() const override { return false; }
    [[nodiscard]] bool restore() override { return false; }

    // Adds `frames` output frames (stereo pairs) of this buffer into `mix`.
    void mixInto(int32_t* mix, size_t frames);

    // The linear factor of an attenuation in hundredths of a decibel.
    static double linearGain(int32_t hundredthsOfDecibel);
    // Left and right factors of a volume and pan as a DirectSound-style mixer applies them.
    static double leftGain(int32_t volume, int32_t pan);
    static double rightGain(int32_t volume, int32_t pan);

private:
    int32_t sampleAt(uint32_t frame, uint16_t channel) const;
    void step();

    host::SAudioFormat m_format;
    std::vector<uint8_t> m_bytes;
    uint32_t m_outputRate;
    uint32_t m_frames;
    bool m_playing = false;
    bool m_looping = false;
    uint32_t m_frame = 0;
    // Source rate accumulated per output frame; a source frame passes per outputRate.
    uint64_t m_phase = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
};

} // namespace velnora::headless
