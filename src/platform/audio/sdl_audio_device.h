#pragma once
// [X] one output device, 44100 Hz float stereo, about 20 ms per callback
// [X] every playing buffer mixed in the callback, converted by SDL's converter once, when written
// [X] play cursors follow what the device consumed
// [X] device removal: the default device is opened again
// [X] no device: silent, cursors follow the clock  [ ] lost buffers (never taken back)
//
// The audio device of runs in a window, over SDL2's audio subsystem. The
// callback touches no files, takes no lock of ours, never allocates and calls
// no SDL function: each buffer's written ranges are converted to the output
// format on the main thread when they are unlocked, so the callback only mixes.
// The main thread holds SDL's device lock only to add, remove, start or move
// a buffer.
#include "host/audio_device.h"

#include <functional>
#include <memory>
#include <string_view>

namespace velnora::sdl {

class CSdlAudioDevice : public host::IAudioDevice {
public:
    using WARN = std::function<void(std::string_view utf8)>;
    static constexpr uint32_t OUTPUT_RATE = 44100;

    // Opens the default output; `warn` hears once that there is none.
    explicit CSdlAudioDevice(WARN warn = {});
    ~CSdlAudioDevice() override;
    CSdlAudioDevice(const CSdlAudioDevice&) = delete;
    CSdlAudioDevice& operator=(const CSdlAudioDevice&) = delete;

    // The mix stays float stereo at 44100 Hz; every valid format is accepted.
    [[nodiscard]] bool setOutputFormat(const host::SAudioFormat& format) override;
    std::shared_ptr<host::IAudioBuffer> createBuffer(const host::SAudioFormat& format, uint32_t bytes) override;
    void update(uint32_t now) override;

    // True while an SDL output device is open.
    bool hasOutput() const;
    // What the callback does, into `out` (float stereo at 44100 Hz); only for
    // a device without output (benchmarks, tests), where no callback runs.
    void mix(float* out, size_t frames);

    class CMixer;

private:
    std::shared_ptr<CMixer> m_mixer;
};

} // namespace velnora::sdl
