/*
 * Mixes the headless buffers against a virtual clock and can record the result as a WAV file.
 * createBuffer hands out shared buffers but keeps only weak references, so a buffer the caller
 * drops leaves the mix. advance turns total elapsed time into a count of output frames and has
 * each live buffer add into an int32 block. It then clamps that block to 16-bit in m_lastMix and
 * passes it to capture. startCapture writes a header with zero data size, capture appends, and
 * stopCapture seeks back to write the real sizes.
 */
#include "platform/audio/headless_audio_device.h"

#include <algorithm>
#include <cstdint>

namespace velnora::headless {

namespace {

constexpr uint32_t WAV_HEADER_SIZE = 44;
// Keeps the RIFF size, which is the data plus 36 bytes, within 32 bits.
constexpr uint64_t WAV_DATA_MAX = UINT32_MAX - WAV_HEADER_SIZE;

// Writes little-endian, as WAV stores its fields.
void putU16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void putU32(std::string& out, uint32_t v)
{
    putU16(out, static_cast<uint16_t>(v));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

} // namespace

// Finishes an open capture so its header carries the real size.
CHeadlessAudioDevice::~CHeadlessAudioDevice() { (void)stopCapture(); }

// Fails only for an invalid format; a valid one is accepted and the mix keeps its own format.
bool CHeadlessAudioDevice::setOutputFormat(const host::SAudioFormat& format) { return !format.valid(); }

std::shared_ptr<host::IAudioBuffer> CHeadlessAudioDevice::createBuffer(const host::SAudioFormat& format,
                                                                       uint32_t bytes)
{
    // A size that is zero, too large or not a whole number of frames gives no buffer.
    if (!format.valid() || bytes == 0 || bytes > BUFFER_SIZE_MAX || bytes % format.blockAlign() != 0)
        return nullptr;
    // Pruning here keeps the list to live buffers plus those dropped since the last call.
    std::erase_if(m_buffers, [](const auto& buffer) { return buffer.expired(); });
    auto buffer = std::make_shared<CHeadlessAudioBuffer>(format, bytes, OUTPUT_RATE);
    m_buffers.push_back(buffer);
    return buffer;
}

void CHeadlessAudioDevice::update(uint32_t now)
{
    if (!m_started) {
        m_started = true;
        m_lastUpdate = now;
    }
    // Unsigned subtraction keeps the step right across a wrap of `now`: going from 4294967290 to 5
    // advances 11 ms.
    advance(now - m_lastUpdate);
    m_lastUpdate = now;
}

void CHeadlessAudioDevice::advance(uint32_t milliseconds)
{
    m_elapsed += milliseconds;
    // Ten 1 ms steps give targets 44, 88, …, 441, which matches one 10 ms step.
    const uint64_t target = m_elapsed * OUTPUT_RATE / 1000;
    const size_t frames = static_cast<size_t>(target - m_mixedFrames);
    m_mixedFrames = target;
    std::vector<int32_t> mix(frames * 2, 0);
    for (const auto& weak : m_buffers)
        if (auto buffer = weak.lock())
            buffer->mixInto(mix.data(), frames);
    m_lastMix.resize(mix.size());
    std::transform(mix.begin(), mix.end(), m_lastMix.begin(),
                   [](int32_t v) { return static_cast<int16_t>(std::clamp(v, INT16_MIN + 0, INT16_MAX + 0)); });
    capture();
}

std::string CHeadlessAudioDevice::wavHeader(uint32_t dataBytes)
{
    std::string out = "RIFF";
    // The RIFF size counts the file minus its first 8 bytes.
    putU32(out, static_cast<uint32_t>(std::min<uint64_t>(uint64_t(dataBytes) + WAV_HEADER_SIZE - 8, UINT32_MAX)));
    out += "WAVEfmt ";
    putU32(out, 16);
    // Writes PCM with 2 channels, 4-byte block align and 16 bits per sample.
    putU16(out, 1);
    putU16(out, 2);
    putU32(out, OUTPUT_RATE);
    putU32(out, OUTPUT_RATE * 4);
    putU16(out, 4);
    putU16(out, 16);
    out += "data";
    putU32(out, dataBytes);
    return out;
}

bool CHeadlessAudioDevice::startCapture(const std::string& path)
{
    (void)stopCapture(); // a previous capture that failed to close was already lost
    m_capture = std::fopen(path.c_str(), "wb");
    if (!m_capture)
        return true;
    const std::string header = wavHeader(0);
    m_capturedBytes = 0;
    // A failed header write blocks later appends, but the file stays open until stopCapture.
    m_captureFailed = std::fwrite(header.data(), 1, header.size(), m_capture) != header.size();
    return m_captureFailed;
}

// Little-endian bytes of the last mix; a file that would pass the 32-bit
// sizes of WAV stops growing.
void CHeadlessAudioDevice::capture()
{
    if (!m_capture || m_captureFailed)
        return;
    std::string bytes;
    bytes.reserve(m_lastMix.size() * 2);
    for (int16_t sample : m_lastMix)
        putU16(bytes, static_cast<uint16_t>(sample));
    // Rounded down to whole 4-byte stereo frames; at the limit the count becomes 0 and the file
    // stops growing.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(bytes.size(), WAV_DATA_MAX - m_capturedBytes) / 4 * 4);
    if (std::fwrite(bytes.data(), 1, count, m_capture) != count)
        m_captureFailed = true;
    m_capturedBytes += count;
}

bool CHeadlessAudioDevice::stopCapture()
{
    if (!m_capture)
        return false;
    const std::string header = wavHeader(static_cast<uint32_t>(m_capturedBytes));
    bool failed = m_captureFailed || std::fseek(m_capture, 0, SEEK_SET) != 0
        || std::fwrite(header.data(), 1, header.size(), m_capture) != header.size();
    // The file is closed even when the header could not be rewritten, and either failure is
    // reported.
    failed = std::fclose(m_capture) != 0 || failed;
    m_capture = nullptr;
    return failed;
}

} // namespace velnora::headless
