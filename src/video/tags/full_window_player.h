#pragma once
// The player of full-window videos (the video tag without id), which the
// platform provides: it shows a file over the whole output, letterboxed,
// with its sound at a volume of 0..1000, until it ends or is stopped.
#include <cstdint>
#include <string>

namespace velnora {

class IFullWindowPlayer {
public:
    virtual ~IFullWindowPlayer() = default;
    // Stops any current video first. A file that cannot be played leaves the
    // player idle (the engine's wait then ends at once).
    virtual void play(const std::string& file, int32_t volume) = 0;
    virtual bool isPlaying() = 0;
    virtual void stop() = 0;
};

} // namespace velnora
