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

// The video volume (0..1000) in hundredths of a decibel: 1000 and above is
// 0, 0 and below silent (-10000), between them 2000 log10(v / 1000) rounded.
int32_t videoVolumeToHundredths(int32_t volume);

// Where a w x h picture goes in a cw x ch output: as wide as the output and
// centred vertically when it is at least as wide in proportion, else as
// high and centred horizontally. Integer pixels.
struct CVideoPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
CVideoPlacement placeVideo(int32_t width, int32_t height, int32_t outputWidth, int32_t outputHeight);

} // namespace velnora
