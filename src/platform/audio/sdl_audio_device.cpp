#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace velnora::sdl {

namespace {

// About 23 ms of output per callback.
constexpr Uint16 CALLBACK_FRAMES = 1024;
// Converter warm-up: puts of silence whose output fills the converter's
// packet pool and work memory before the callback ever needs them.
constexpr int WARM_UP_PUTS = 4;
constexpr size_t OUTPUT_FRAME_BYTES = 2 * sizeof(float);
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
    // Output frames a buffer's converter may be asked for at once.
    size_t scratchFrames() const { return m_scratch.size() / 2; }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void restartBuffers();

    WARN m_warn;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    bool m_warned = false;
    // Guarded by the device lock while a device is open.
    std::vector<CSdlAudioBuffer*> m_buffers;
    std::vector<float> m_scratch = std::vector<float>(2 * CALLBACK_FRAMES);
    bool m_started = false;
    uint32_t m_lastUpdate = 0;
    uint32_t m_silentSince = 0;
    uint64_t m_silentMs = 0;
    uint64_t m_silentFrames = 0;
};

namespace {

class CSdlAudioBuffer : public host::IAudioBuffer {
public:
    CSdlAudioBuffer(std::shared_ptr<CSdlAudioDevice::CMixer> mixer, const host::SAudioFormat& format, uint32_t bytes)
        : m_mixer(std::move(mixer))
        , m_format(format)
        , m_bytes(bytes, format.bitsPerSample == 8 ? 0x80 : 0)
        , m_frames(bytes / format.blockAlign())
    {
        // About one callback of output per put, so a put never floods the converter.
        m_putFrames = static_cast<uint32_t>(
            std::clamp<uint64_t>(uint64_t(CALLBACK_FRAMES) * format.sampleRate / CSdlAudioDevice::OUTPUT_RATE + 16, 16,
                                 8192));
        m_stream = newStream();
        m_mixer->add(this);
    }

    ~CSdlAudioBuffer() override
    {
        m_mixer->remove(this);
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
    }

    bool valid() const { return m_stream != nullptr; }

    // A converter from this buffer's format whose memory has been grown by
    // warm-up puts and drained (not cleared, which would give packets back);
    // null when SDL cannot make one.
    SDL_AudioStream* newStream() const
    {
        SDL_AudioStream* stream = SDL_NewAudioStream(m_format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                                     Uint8(m_format.channels), int(m_format.sampleRate), AUDIO_F32SYS,
                                                     2, int(CSdlAudioDevice::OUTPUT_RATE));
        if (!stream)
            return nullptr;
        const std::vector<uint8_t> silence(size_t(m_putFrames) * m_format.blockAlign(),
                                           m_format.bitsPerSample == 8 ? 0x80 : 0);
        for (int i = 0; i < WARM_UP_PUTS; ++i)
            (void)SDL_AudioStreamPut(stream, silence.data(), int(silence.size()));
        std::vector<float> drain(4096);
        while (SDL_AudioStreamGet(stream, drain.data(), int(drain.size() * sizeof(float))) > 0) {
        }
        return stream;
    }

    const host::SAudioFormat& format() const override { return m_format; }
    uint32_t size() const override { return static_cast<uint32_t>(m_bytes.size()); }

    // The range handed out is one the device does not read at this moment:
    // the player only writes behind the play cursor.
    [[nodiscard]] bool lock(uint32_t offset, uint32_t bytes, host::SAudioLock& lock) override
    {
        if (offset >= size() || bytes == 0 || bytes > size())
            return true;
        lock = {};
        lock.first = m_bytes.data() + offset;
        lock.firstSize = std::min(bytes, size() - offset);
        if (lock.firstSize < bytes) {
            lock.second = m_bytes.data();
            lock.secondSize = bytes - lock.firstSize;
        }
        return false;
    }

    [[nodiscard]] bool unlock(const host::SAudioLock& lock) override
    {
        const uint8_t* begin = m_bytes.data();
        return lock.first < begin || lock.first >= begin + m_bytes.size();
    }

    [[nodiscard]] bool play(bool loop) override
    {
        SDL_AudioStream* fresh = m_playing ? nullptr : newStream();
        m_mixer->lock();
        m_looping = loop;
        if (!m_playing)
            restart(m_cursor.load(), std::exchange(fresh, nullptr));
        m_playing = true;
        m_mixer->unlock();
        if (fresh)
            SDL_FreeAudioStream(fresh);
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
        SDL_AudioStream* fresh = newStream();
        m_mixer->lock();
        m_cursor = play / m_format.blockAlign();
        restart(m_cursor.load(), fresh);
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

    // The converter starts again from `frame`: `fresh` (made by newStream
    // outside the lock, so the callback finds its memory ready) replaces it,
    // or without one it is cleared. Under the device lock, or without an
    // open device.
    void restart(uint32_t frame, SDL_AudioStream* fresh)
    {
        if (fresh) {
            if (m_stream)
                SDL_FreeAudioStream(m_stream);
            m_stream = fresh;
        } else if (m_stream) {
            SDL_AudioStreamClear(m_stream);
        }
        m_feed = frame;
        m_start = frame;
        m_consumed = 0;
        m_fedEnd = false;
    }

    // Adds `frames` output frames into `out`; the callback's side.
    void render(float* out, size_t frames, float* scratch)
    {
        if (!m_playing || !m_stream)
            return;
        const int wanted = static_cast<int>(frames * OUTPUT_FRAME_BYTES);
        const uint32_t align = m_format.blockAlign();
        while (SDL_AudioStreamAvailable(m_stream) < wanted && !m_fedEnd) {
            const uint32_t count = std::min(m_putFrames, m_frames - m_feed);
            if (SDL_AudioStreamPut(m_stream, m_bytes.data() + size_t(m_feed) * align, int(count * align)) != 0) {
                m_fedEnd = true;
                break;
            }
            m_feed += count;
            if (m_feed < m_frames)
                continue;
            if (m_looping) {
                m_feed = 0;
            } else {
                (void)SDL_AudioStreamFlush(m_stream);
                m_fedEnd = true;
            }
        }
        const int got = std::max(0, SDL_AudioStreamGet(m_stream, scratch, wanted));
        const size_t gotFrames = size_t(got) / OUTPUT_FRAME_BYTES;
        const float left = m_left.load();
        const float right = m_right.load();
        for (size_t i = 0; i < gotFrames; ++i) {
            out[2 * i] += scratch[2 * i] * left;
            out[2 * i + 1] += scratch[2 * i + 1] * right;
        }
        consume(gotFrames);
        if (m_fedEnd && gotFrames < frames)
            end();
    }

    // Moves the cursor as if `frames` output frames had been heard.
    void advanceSilently(uint64_t frames)
    {
        if (m_playing)
            consume(frames);
    }

private:
    void consume(uint64_t outputFrames)
    {
        m_consumed += outputFrames;
        const uint64_t position = m_start + m_consumed * m_format.sampleRate / CSdlAudioDevice::OUTPUT_RATE;
        if (m_looping) {
            m_cursor = static_cast<uint32_t>(position % m_frames);
        } else if (position >= m_frames) {
            end();
        } else {
            m_cursor = static_cast<uint32_t>(position);
        }
    }

    void end()
    {
        m_playing = false;
        m_cursor = 0;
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
    uint32_t m_putFrames = 16;
    SDL_AudioStream* m_stream = nullptr;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    std::atomic<bool> m_playing { false };
    std::atomic<bool> m_looping { false };
    std::atomic<uint32_t> m_cursor { 0 };
    std::atomic<float> m_left { 1.0f };
    std::atomic<float> m_right { 1.0f };
    // The callback's (or, without a device, the main thread's) own.
    uint32_t m_feed = 0;
    uint32_t m_start = 0;
    uint64_t m_consumed = 0;
    bool m_fedEnd = false;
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
    const size_t step = scratchFrames();
    for (size_t done = 0; done < frames; done += step) {
        const size_t count = std::min(step, frames - done);
        for (CSdlAudioBuffer* buffer : m_buffers)
            buffer->render(out + 2 * done, count, m_scratch.data());
    }
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// After a device change the converters start again where each cursor is.
void CSdlAudioDevice::CMixer::restartBuffers()
{
    lock();
    for (CSdlAudioBuffer* buffer : m_buffers) {
        uint32_t play = 0;
        uint32_t write = 0;
        (void)buffer->getCurrentPosition(play, write);
        buffer->restart(play / buffer->format().blockAlign(), buffer->newStream());
    }
    unlock();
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
        if (!open())
            restartBuffers();
    } else if (!m_device && now - m_silentSince >= REOPEN_INTERVAL) {
        m_silentSince = now;
        if (!open())
            restartBuffers();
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
