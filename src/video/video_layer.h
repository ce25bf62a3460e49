#pragma once
// A video the engine decodes itself into a layer's surface. The video keeps
// its own clock: it starts at the first update (the first draw of its layer).
#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/surface.h"

namespace velnora {

class CFile;

class IVideoLayer {
public:
    using FINISH_HANDLER = std::function<void()>;
    // The current millisecond tick (the engine's clock, virtual when headless).
    using CLOCK = std::function<uint32_t()>;

    virtual ~IVideoLayer() = default;
    // Reads the headers and prepares `surface` (may be null for a mask
    // video). True on failure.
    [[nodiscard]] virtual bool open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop) = 0;
    // Brings the surface up to the current time; runs the finish handler once
    // when a video without loop has ended.
    virtual void update() = 0;
    // From a successful open until a video without loop has ended.
    virtual bool isPlaying() const = 0;
    // The lag in milliseconds beyond which frames are skipped; negative = off.
    virtual void setDelayMargin(int32_t milliseconds) = 0;
    virtual void setFinishHandler(FINISH_HANDLER handler) = 0;
    // Stops the clock (and resumes it where it stopped): the avoid mode, the
    // backlog and the like hold the videos still.
    virtual void setPaused(bool paused) = 0;
};

} // namespace velnora
