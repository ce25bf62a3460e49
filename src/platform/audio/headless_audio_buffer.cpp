/*
 * Holds a sound buffer's bytes in memory and reads them only when the device calls mixInto.
 * mixInto adds each output frame, scaled by the volume and pan gains, and then calls step to move
 * the source cursor. Volume and pan are kept in hundredths of a decibel and turned into linear
 * factors on each mix. Setters return true for values out of range.
 */
#include "platform/audio/headless_audio_buffer.h"

#include <algorithm>
#include <cmath>

namespace velnora::headless {

// The buffer starts silent: 0x80 for unsigned 8-bit samples, 0 for 16-bit ones.
CHeadlessAudioBuffer::CHeadlessAudioBuffer(const host::SAudioFormat& format, uint32_t bytes, uint32_t outputRate)
    : m_format(format)
    , m_bytes(bytes, format.bitsPerSample == 8 ? 0x80 : 0)
    , m_outputRate(outputRate)
    , m_frames(bytes / format.blockAlign())
{
}

bool CHeadlessAudioBuffer::lock(uint32_t offset, uint32_t bytes, host::SAudioLock& lock)
{
    return host::lockRing(m_bytes.data(), size(), offset, bytes, lock);
}

bool CHeadlessAudioBuffer::unlock(const host::SAudioLock& lock)
{
    const uint8_t* begin = m_bytes.data();
    // Only checks that the pointer lies in this buffer; mixing reads m_bytes directly, so nothing
    // needs updating.
    return lock.first < begin || lock.first >= begin + m_bytes.size();
}

bool CHeadlessAudioBuffer::play(bool loop)
{
    m_playing = true;
    m_looping = loop;
    return false;
}

bool CHeadlessAudioBuffer::stop()
{
    m_playing = false;
    return false;
}

// No hardware latency: everything after the play cursor may be written.
bool CHeadlessAudioBuffer::getCurrentPosition(uint32_t& play, uint32_t& write) const
{
    play = m_frame * m_format.blockAlign();
    write = play;
    return false;
}

bool CHeadlessAudioBuffer::setCurrentPosition(uint32_t play)
{
    if (play >= size())
        return true;
    // Rounded down to a whole frame; the phase restarts so the new frame is held a full period.
    m_frame = play / m_format.blockAlign();
    m_phase = 0;
    return false;
}

bool CHeadlessAudioBuffer::setVolume(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < VOLUME_MIN || hundredthsOfDecibel > VOLUME_MAX)
        return true;
    m_volume = hundredthsOfDecibel;
    return false;
}

bool CHeadlessAudioBuffer::setPan(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < PAN_LEFT || hundredthsOfDecibel > PAN_RIGHT)
        return true;
    m_pan = hundredthsOfDecibel;
    return false;
}

double CHeadlessAudioBuffer::linearGain(int32_t hundredthsOfDecibel)
{
    // Amplitude decibels are 20·log10, and hundredths add a factor of 100. For example, -1000
    // gives 10^-0.5 ≈ 0.316.
    return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

// Pan attenuates only the channel away from its side.
double CHeadlessAudioBuffer::leftGain(int32_t volume, int32_t pan)
{
    return linearGain(volume) * (pan > 0 ? linearGain(-pan) : 1.0);
}

double CHeadlessAudioBuffer::rightGain(int32_t volume, int32_t pan)
{
    return linearGain(volume) * (pan < 0 ? linearGain(pan) : 1.0);
}

// Samples as signed 16-bit values; 8-bit data is unsigned around 0x80.
int32_t CHeadlessAudioBuffer::sampleAt(uint32_t frame, uint16_t channel) const
{
    const size_t at = size_t(frame) * m_format.blockAlign() + size_t(channel) * m_format.bitsPerSample / 8;
    if (m_format.bitsPerSample == 8)
        return (int32_t(m_bytes[at]) - 0x80) * 256;
    return static_cast<int16_t>(m_bytes[at] | m_bytes[at + 1] << 8);
}

void CHeadlessAudioBuffer::step()
{
    // With a 22050 Hz source and 44100 Hz output, the threshold is reached every second call, so
    // each source frame is heard twice. A 48000 Hz source sometimes advances twice in one call.
    m_phase += m_format.sampleRate;
    while (m_phase >= m_outputRate && m_playing) {
        m_phase -= m_outputRate;
        if (++m_frame < m_frames)
            continue;
        m_frame = 0;
        // A one-shot buffer stops at its end with the cursor back on frame 0.
        if (!m_looping) {
            m_playing = false;
            m_phase = 0;
        }
    }
}

void CHeadlessAudioBuffer::mixInto(int32_t* mix, size_t frames)
{
    const double left = leftGain(m_volume, m_pan);
    const double right = rightGain(m_volume, m_pan);
    // A mono source feeds channel 0 to both sides.
    const uint16_t rightChannel = m_format.channels == 2 ? 1 : 0;
    // Adding stops as soon as the buffer ends, and the rest of the block is left as other buffers
    // made it.
    for (size_t i = 0; i < frames && m_playing; ++i) {
        mix[2 * i] += static_cast<int32_t>(std::lround(sampleAt(m_frame, 0) * left));
        mix[2 * i + 1] += static_cast<int32_t>(std::lround(sampleAt(m_frame, rightChannel) * right));
        step();
    }
}

} // namespace velnora::headless
