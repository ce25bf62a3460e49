#pragma once
// An audio output the engine creates sound buffers on. The back-end mixes
// every playing buffer; the engine only fills buffers and reads play cursors.
#include "host/audio_buffer.h"

#include <memory>

namespace velnora::host {

class IAudioDevice {
public:
    static constexpr uint32_t BUFFER_SIZE_MAX = 0x0FFFFFFF;

    virtual ~IAudioDevice() = default;
    // The format the device is asked to mix in; true on failure.
    [[nodiscard]] virtual bool setOutputFormat(const SAudioFormat& format) = 0;
    // A stopped, silent-filled buffer at volume 0 and pan 0; null when the
    // format is not valid() or the size is 0, above BUFFER_SIZE_MAX or not
    // whole sample frames.
    virtual std::shared_ptr<IAudioBuffer> createBuffer(const SAudioFormat& format, uint32_t bytes) = 0;
    // Called once per frame with the frame's time before the engine runs:
    // a device that plays on its own checks its output here, one without an
    // output moves the play cursors by the time passed.
    virtual void update(uint32_t now) { (void)now; }
};

} // namespace velnora::host
