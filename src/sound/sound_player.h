#pragma once
// One sound stream fed into one buffer of the audio device: the whole sound
// at once, or a ring of two halves that update() refills while the other half
// plays. Volume is 0-1000 and pan -1000-1000, turned into the device's
// hundredths of a decibel.
#include "host/audio_device.h"
#include "host/clock.h"
#include "sound/sound.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace velnora {

class ISoundPlayer {
public:
    using FINISH_CALLBACK = std::function<void()>;
    enum PLAY_STATE : int32_t { PLAY_STOPPED = 0, PLAY_ONCE = 1, PLAY_LOOP = 2 };

    virtual ~ISoundPlayer() = default;
    // bufferMs: -1 the whole sound in one buffer, below 1 two halves of 2 s,
    // otherwise halves of that many milliseconds. True on failure.
    [[nodiscard]] virtual bool open(std::shared_ptr<ISound> stream, int32_t bufferMs) = 0;
    virtual void close() = 0;
    // Refills the ring and notices the end of a one-shot sound.
    virtual void update() = 0;
    [[nodiscard]] virtual bool play(bool loop) = 0;
    virtual void stop() = 0;
    virtual int32_t getPlayState() const = 0;
    virtual uint32_t getStartTime() const = 0;
    virtual int32_t getVolume() const = 0;
    virtual int32_t getPan() const = 0;
    virtual const FINISH_CALLBACK& getFinishCallback() const = 0;
    virtual void setVolume(int32_t volume) = 0;
    virtual void setPan(int32_t pan) = 0;
    virtual void setFinishCallback(FINISH_CALLBACK callback) = 0;
    virtual void clearFinishCallback() = 0;
};

class CSoundPlayerFactory;

class CSoundPlayer : public ISoundPlayer {
public:
    // Endless silence, 44100 Hz 16-bit stereo; it cannot be opened on a file.
    class CSilence : public ISound {
    public:
        [[nodiscard]] bool open(std::shared_ptr<CFile>) override { return true; }
        [[nodiscard]] bool loadToMemory() override { return false; }
        int64_t read(void* buffer, size_t bytes) override;
        void rewind() override { }
        uint32_t getSampleRate() const override { return 44100; }
        uint16_t getBitsPerSample() const override { return 16; }
        uint16_t getChannels() const override { return 2; }
        uint32_t getDataSize() const override { return 176400; }
        uint32_t getLoopPartSize() const override { return 0; }
    };

    // `factory` must outlive the player.
    explicit CSoundPlayer(CSoundPlayerFactory& factory);
    ~CSoundPlayer() override;
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    [[nodiscard]] bool open(std::shared_ptr<ISound> stream, int32_t bufferMs) override;
    void close() override;
    void update() override;
    [[nodiscard]] bool play(bool loop) override;
    void stop() override;
    int32_t getPlayState() const override { return m_playState; }
    uint32_t getStartTime() const override { return m_startTime; }
    int32_t getVolume() const override { return m_volume; }
    int32_t getPan() const override { return m_pan; }
    const FINISH_CALLBACK& getFinishCallback() const override { return m_finish; }
    void setVolume(int32_t volume) override;
    void setPan(int32_t pan) override;
    void setFinishCallback(FINISH_CALLBACK callback) override { m_finish = std::move(callback); }
    void clearFinishCallback() override { m_finish = nullptr; }

    // The device's attenuation for a volume of 0-1000 and for a pan of -1000-1000.
    static int32_t volumeToHundredthsOfDecibel(int32_t volume);
    static int32_t panToHundredthsOfDecibel(int32_t pan);

    uint32_t halfSize() const { return m_halfSize; }
    bool isWholeSound() const { return m_whole; }
    const std::shared_ptr<host::IAudioBuffer>& buffer() const { return m_buffer; }

private:
    [[nodiscard]] bool openWhole();
    [[nodiscard]] bool createRing(uint32_t halfSize);
    // Fills `bytes` from the stream; -1 on a read error, else the bytes of
    // sound (the rest is silence).
    int64_t fill(uint8_t* out, uint32_t bytes, bool loop);
    // Fills [offset, offset + bytes) of the buffer; true on a device failure.
    [[nodiscard]] bool fillRange(uint32_t offset, uint32_t bytes, bool& shortRead);
    [[nodiscard]] bool lockBuffer(uint32_t offset, uint32_t bytes, host::SAudioLock& lock);
    void applyVolume();
    void applyPan();
    void finish();

    CSoundPlayerFactory& m_factory;
    host::SAudioFormat m_format;
    std::shared_ptr<host::IAudioBuffer> m_buffer;
    uint32_t m_halfSize = 0;
    int32_t m_playState = PLAY_STOPPED;
    uint32_t m_startTime = 0;
    int32_t m_volume = 1000;
    int32_t m_pan = 0;
    FINISH_CALLBACK m_finish;
    std::shared_ptr<ISound> m_stream;
    bool m_whole = false;
    uint32_t m_wholeBytes = 0;
    uint32_t m_nextHalf = 1;
    int32_t m_endCountdown = 0;
};

// Makes players on one audio device and keeps the device's silent player: the
// first player opened starts one more player looping silence, so the output
// never idles between sounds.
class CSoundPlayerFactory {
public:
    // Both must outlive the factory and its players.
    CSoundPlayerFactory(host::IAudioDevice& device, host::IClock& clock);
    ~CSoundPlayerFactory();
    CSoundPlayerFactory(const CSoundPlayerFactory&) = delete;
    CSoundPlayerFactory& operator=(const CSoundPlayerFactory&) = delete;

    std::shared_ptr<ISoundPlayer> create();
    host::IAudioDevice& device() { return m_device; }
    uint32_t now() { return m_clock.timeGetTime(); }
    // Starts the silent player once.
    void keepAlive();
    bool hasKeepAlive() const { return m_keepAlive != nullptr; }

private:
    host::IAudioDevice& m_device;
    host::IClock& m_clock;
    std::unique_ptr<CSoundPlayer> m_keepAlive;
    bool m_keepAliveTried = false;
};

} // namespace velnora
