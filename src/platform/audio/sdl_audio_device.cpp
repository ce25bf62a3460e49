#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace velnora::sdl {

namespace {

// About 23 ms of output per callback.
constexpr Uint16 CALLBACK_FRAMES = 1024;
constexpr size_t OUTPUT_FRAME_BYTES = 2 * sizeof(float);
// Source frames on each side of a converted range, so the resampler's filter
// sees the real neighbours instead of silence at the range's edges.
constexpr uint32_t CONTEXT_FRAMES = 16;
// A converted range starts on a source frame that maps to a whole output
// frame when the rates allow it within this many frames (48000 Hz: 160).
constexpr uint32_t ALIGNMENT_MAX = 1024;
// How often a run without output tries the default device again.
constexpr uint32_t REOPEN_INTERVAL = 2000;

// -100 dB is the floor and means silence.
double linearGain(int32_t hundredthsOfDecibel)
{
    return hundredthsOfDecibel <= host::IAudioBuffer::VOLUME_MIN ? 0.0 : std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

class CSdlAudioBuffer;

} // namespace

class CSdlAudioDevice::CMixer {
public:
    explicit CMixer(WARN warn) : m_warn(std::move(warn)) { }
    ~CMixer() { close(); }

    [[nodiscard]] bool open();
    void close();
    void lock() const
    {
        if (m_device)
            SDL_LockAudioDevice(m_device);
    }
    void unlock() const
    {
        if (m_device)
            SDL_UnlockAudioDevice(m_device);
    }
    void add(CSdlAudioBuffer* buffer);
    void remove(CSdlAudioBuffer* buffer);
    void update(uint32_t now);
    bool hasOutput() const { return m_device != 0; }
    void mix(float* out, size_t frames);

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);

    WARN m_warn;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    bool m_warned = false;
    // Guarded by the device lock while a device is open.
    std::vector<CSdlAudioBuffer*> m_buffers;
    bool m_started = false;
    uint32_t m_lastUpdate = 0;
    uint32_t m_silentSince = 0;
    uint64_t m_silentMs = 0;
    uint64_t m_silentFrames = 0;
};

namespace {

// A buffer keeps its bytes as written and, beside them, the same sound in the
// output's rate and layout (16-bit stereo at 44100 Hz). Every written range is
// converted once, on the main thread, when it is unlocked; the callback then
// only mixes, however often a buffer loops, and never calls SDL.
class CSdlAudioBuffer : public host::IAudioBuffer {
public:
    CSdlAudioBuffer(std::shared_ptr<CSdlAudioDevice::CMixer> mixer, const host::SAudioFormat& format, uint32_t bytes)
        : m_mixer(std::move(mixer))
        , m_format(format)
        , m_bytes(bytes, format.bitsPerSample == 8 ? 0x80 : 0)
        , m_frames(bytes / format.blockAlign())
        , m_outFrames(outputFrameOf(m_frames))
        , m_mixed(size_t(m_outFrames) * 2, 0)
    {
        const uint32_t common = std::gcd(format.sampleRate, CSdlAudioDevice::OUTPUT_RATE);
        m_alignment = format.sampleRate / common <= ALIGNMENT_MAX ? format.sampleRate / common : 1;
        m_valid = SDL_BuildAudioCVT(&m_cvt, sourceFormat(), Uint8(format.channels), int(format.sampleRate),
                                    AUDIO_S16SYS, 2, int(CSdlAudioDevice::OUTPUT_RATE))
            >= 0;
        m_mixer->add(this);
    }

    ~CSdlAudioBuffer() override { m_mixer->remove(this); }

    bool valid() const { return m_valid; }

    const host::SAudioFormat& format() const override { return m_format; }
    uint32_t size() const override { return static_cast<uint32_t>(m_bytes.size()); }

    // The range handed out is one the device does not read at this moment:
    // the player only writes behind the play cursor.
    [[nodiscard]] bool lock(uint32_t offset, uint32_t bytes, host::SAudioLock& lock) override
    {
        return host::lockRing(m_bytes.data(), size(), offset, bytes, lock);
    }

    [[nodiscard]] bool unlock(const host::SAudioLock& lock) override
    {
        const uint8_t* begin = m_bytes.data();
        if (lock.first < begin || lock.first >= begin + m_bytes.size())
            return true;
        const uint32_t align = m_format.blockAlign();
        const auto firstOffset = static_cast<uint32_t>(lock.first - begin);
        // Whole frames touched by the write, so a partial frame is converted too.
        auto frames = [align](uint32_t offset, uint32_t bytes) {
            return (offset + bytes + align - 1) / align - offset / align;
        };
        convert(firstOffset / align, frames(firstOffset, lock.firstSize));
        if (lock.second && lock.secondSize)
            convert(0, frames(0, std::min(lock.secondSize, size())));
        return false;
    }

    [[nodiscard]] bool play(bool loop) override
    {
        m_mixer->lock();
        m_looping = loop;
        if (!m_playing)
            m_position = std::min(outputFrameOf(m_cursor.load()), m_outFrames - 1);
        m_playing = true;
        m_mixer->unlock();
        return false;
    }

    [[nodiscard]] bool stop() override
    {
        m_playing = false;
        return false;
    }

    bool isPlaying() const override { return m_playing; }

    [[nodiscard]] bool getCurrentPosition(uint32_t& play, uint32_t& write) const override
    {
        play = m_cursor.load() * m_format.blockAlign();
        write = play;
        return false;
    }

    [[nodiscard]] bool setCurrentPosition(uint32_t play) override
    {
        if (play >= size())
            return true;
        m_mixer->lock();
        m_cursor = play / m_format.blockAlign();
        m_position = std::min(outputFrameOf(m_cursor.load()), m_outFrames - 1);
        m_mixer->unlock();
        return false;
    }

    [[nodiscard]] bool setVolume(int32_t hundredthsOfDecibel) override
    {
        if (hundredthsOfDecibel < VOLUME_MIN || hundredthsOfDecibel > VOLUME_MAX)
            return true;
        m_volume = hundredthsOfDecibel;
        applyGains();
        return false;
    }

    [[nodiscard]] bool setPan(int32_t hundredthsOfDecibel) override
    {
        if (hundredthsOfDecibel < PAN_LEFT || hundredthsOfDecibel > PAN_RIGHT)
            return true;
        m_pan = hundredthsOfDecibel;
        applyGains();
        return false;
    }

    int32_t volume() const override { return m_volume; }
    int32_t pan() const override { return m_pan; }
    bool isLost() const override { return false; }
    [[nodiscard]] bool restore() override { return false; }

    // Adds `frames` output frames into `out`; the callback's side.
    void render(float* out, size_t frames)
    {
        if (!m_playing)
            return;
        const float left = m_left.load() / 32768.0f;
        const float right = m_right.load() / 32768.0f;
        size_t done = 0;
        while (done < frames) {
            const size_t count = std::min<size_t>(frames - done, m_outFrames - m_position);
            const int16_t* from = m_mixed.data() + size_t(m_position) * 2;
            float* to = out + 2 * done;
            for (size_t i = 0; i < count; ++i) {
                to[2 * i] += float(from[2 * i]) * left;
                to[2 * i + 1] += float(from[2 * i + 1]) * right;
            }
            done += count;
            if (!advance(count))
                return;
        }
    }

    // Moves the cursor as if `frames` output frames had been heard.
    void advanceSilently(uint64_t frames)
    {
        if (!m_playing)
            return;
        while (frames > 0) {
            const uint64_t count = std::min<uint64_t>(frames, m_outFrames - m_position);
            frames -= count;
            if (!advance(count))
                return;
        }
    }

private:
    SDL_AudioFormat sourceFormat() const { return m_format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

    // The first output frame at or after source frame `frame`.
    uint32_t outputFrameOf(uint64_t frame) const
    {
        return static_cast<uint32_t>((frame * CSdlAudioDevice::OUTPUT_RATE + m_format.sampleRate - 1)
                                     / m_format.sampleRate);
    }

    // Moves the output position on by `count` (at most to the end); false
    // when a one-shot buffer has ended.
    bool advance(uint64_t count)
    {
        m_position += static_cast<uint32_t>(count);
        if (m_position >= m_outFrames) {
            if (!m_looping) {
                m_playing = false;
                m_position = 0;
                m_cursor = 0;
                return false;
            }
            m_position = 0;
        }
        m_cursor = static_cast<uint32_t>(std::min<uint64_t>(
            uint64_t(m_position) * m_format.sampleRate / CSdlAudioDevice::OUTPUT_RATE, m_frames - 1));
        return true;
    }

    // Converts source frames [first, first + count) into the output copy,
    // without the device lock: like the bytes, the range is one the callback
    // is not reading (the frames redone lie ahead of the cursor).
    // The frames just before them are converted again too: when they were
    // written, what followed them was not yet there (a ring refills half by
    // half). Neighbours are taken around the ring, which is what a looping
    // buffer or a ring plays next.
    void convert(uint32_t first, uint32_t count)
    {
        if (count == 0 || m_frames == 0)
            return;
        count = std::min(count, m_frames);
        const uint32_t redo = count + CONTEXT_FRAMES <= m_frames ? CONTEXT_FRAMES : 0;
        // Positions are lifted by whole turns of the ring so none is negative.
        const uint64_t lift = uint64_t(m_frames) * (1 + (CONTEXT_FRAMES + redo + m_alignment) / m_frames);
        const uint64_t from = lift + first - redo; // first frame written again
        const uint64_t to = lift + first + count;   // end of the written frames
        const uint64_t chunkStart = (from - CONTEXT_FRAMES) / m_alignment * m_alignment;
        const uint64_t chunkEnd = to + CONTEXT_FRAMES;
        const uint32_t align = m_format.blockAlign();
        const size_t inBytes = size_t(chunkEnd - chunkStart) * align;
        std::vector<uint8_t> work(inBytes * size_t(std::max(m_cvt.len_mult, 1)));
        for (uint64_t frame = chunkStart; frame < chunkEnd;) {
            const uint64_t run = std::min<uint64_t>(chunkEnd - frame, m_frames - frame % m_frames);
            std::memcpy(work.data() + size_t(frame - chunkStart) * align,
                        m_bytes.data() + size_t(frame % m_frames) * align, size_t(run) * align);
            frame += run;
        }
        size_t outBytes = inBytes;
        if (m_cvt.needed) {
            SDL_AudioCVT cvt = m_cvt;
            cvt.buf = work.data();
            cvt.len = static_cast<int>(inBytes);
            if (SDL_ConvertAudio(&cvt) != 0)
                return;
            outBytes = size_t(std::max(cvt.len_cvt, 0));
        }
        const auto* converted = reinterpret_cast<const int16_t*>(work.data());
        const size_t convertedFrames = outBytes / 4;
        const uint64_t base = outputFrameOf(chunkStart);
        const uint64_t outFrom = outputFrameOf(from);
        const uint64_t outTo = outputFrameOf(to);
        for (uint64_t frame = outFrom; frame < outTo; ++frame) {
            const size_t at = size_t(frame - base);
            if (at >= convertedFrames)
                break;
            const size_t target = size_t(frame % m_outFrames) * 2;
            m_mixed[target] = converted[2 * at];
            m_mixed[target + 1] = converted[2 * at + 1];
        }
    }

    void applyGains()
    {
        const double volume = linearGain(m_volume);
        m_left = static_cast<float>(volume * (m_pan > 0 ? linearGain(-m_pan) : 1.0));
        m_right = static_cast<float>(volume * (m_pan < 0 ? linearGain(m_pan) : 1.0));
    }

    std::shared_ptr<CSdlAudioDevice::CMixer> m_mixer;
    host::SAudioFormat m_format;
    std::vector<uint8_t> m_bytes;
    uint32_t m_frames;
    uint32_t m_outFrames;
    // The sound as the device plays it: 16-bit stereo at the output rate.
    std::vector<int16_t> m_mixed;
    uint32_t m_alignment = 1;
    SDL_AudioCVT m_cvt {};
    bool m_valid = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    std::atomic<bool> m_playing { false };
    std::atomic<bool> m_looping { false };
    std::atomic<uint32_t> m_cursor { 0 };
    std::atomic<float> m_left { 1.0f };
    std::atomic<float> m_right { 1.0f };
    // Output frame to mix next: the callback's (or, without a device, the
    // main thread's) own, set by the main thread under the device lock.
    uint32_t m_position = 0;
};

} // namespace

bool CSdlAudioDevice::CMixer::open()
{
    if (!m_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return true;
        m_subsystem = true;
    }
    SDL_AudioSpec want {};
    want.freq = static_cast<int>(OUTPUT_RATE);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = CALLBACK_FRAMES;
    want.callback = &CMixer::callback;
    want.userdata = this;
    SDL_AudioSpec have {};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return true;
    SDL_PauseAudioDevice(m_device, 0);
    return false;
}

void CSdlAudioDevice::CMixer::close()
{
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_subsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_subsystem = false;
}

void CSdlAudioDevice::CMixer::add(CSdlAudioBuffer* buffer)
{
    lock();
    m_buffers.push_back(buffer);
    unlock();
}

void CSdlAudioDevice::CMixer::remove(CSdlAudioBuffer* buffer)
{
    lock();
    std::erase(m_buffers, buffer);
    unlock();
}

void SDLCALL CSdlAudioDevice::CMixer::callback(void* self, Uint8* stream, int len)
{
    auto* mixer = static_cast<CMixer*>(self);
    const size_t frames = size_t(std::max(len, 0)) / OUTPUT_FRAME_BYTES;
    std::fill_n(reinterpret_cast<float*>(stream), frames * 2, 0.0f);
    mixer->mix(reinterpret_cast<float*>(stream), frames);
}

void CSdlAudioDevice::CMixer::mix(float* out, size_t frames)
{
    for (CSdlAudioBuffer* buffer : m_buffers)
        buffer->render(out, frames);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void CSdlAudioDevice::CMixer::update(uint32_t now)
{
    if (!m_started) {
        m_started = true;
        m_lastUpdate = now;
        m_silentSince = now;
    }
    const uint32_t elapsed = now - m_lastUpdate;
    m_lastUpdate = now;
    if (m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
        // The output went away (unplugged): take the default one again.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_silentSince = now;
        (void)open(); // the buffers go on where their cursors are
    } else if (!m_device && now - m_silentSince >= REOPEN_INTERVAL) {
        m_silentSince = now;
        (void)open(); // the buffers go on where their cursors are
    }
    if (m_device)
        return;
    if (!m_warned && m_warn) {
        m_warn(std::string("velnora: no audio output could be opened (") + SDL_GetError()
               + "); the game runs without sound\n");
    }
    m_warned = true;
    // Frames from the total time, so small steps do not drift.
    m_silentMs += elapsed;
    const uint64_t target = m_silentMs * OUTPUT_RATE / 1000;
    const uint64_t frames = target - m_silentFrames;
    m_silentFrames = target;
    for (CSdlAudioBuffer* buffer : m_buffers)
        buffer->advanceSilently(frames);
}

CSdlAudioDevice::CSdlAudioDevice(WARN warn)
    : m_mixer(std::make_shared<CMixer>(std::move(warn)))
{
    (void)m_mixer->open(); // without an output the run is silent; update says so once
}

CSdlAudioDevice::~CSdlAudioDevice() { m_mixer->close(); }

bool CSdlAudioDevice::setOutputFormat(const host::SAudioFormat& format) { return !format.valid(); }

std::shared_ptr<host::IAudioBuffer> CSdlAudioDevice::createBuffer(const host::SAudioFormat& format, uint32_t bytes)
{
    if (!format.valid() || bytes == 0 || bytes > BUFFER_SIZE_MAX || bytes % format.blockAlign() != 0)
        return nullptr;
    auto buffer = std::make_shared<CSdlAudioBuffer>(m_mixer, format, bytes);
    return buffer->valid() ? buffer : nullptr;
}

void CSdlAudioDevice::update(uint32_t now) { m_mixer->update(now); }

bool CSdlAudioDevice::hasOutput() const { return m_mixer->hasOutput(); }

void CSdlAudioDevice::mix(float* out, size_t frames)
{
    if (m_mixer->hasOutput())
        return;
    std::fill_n(out, frames * 2, 0.0f);
    m_mixer->mix(out, frames);
}

} // namespace velnora::sdl
