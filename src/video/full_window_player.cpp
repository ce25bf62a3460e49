/*
 * Converts the full-window player's 0..1000 volume to hundredths of a decibel, and fits a picture
 * into an output at its own aspect ratio.
 */
#include "video/full_window_player.h"

#include <cmath>

namespace velnora {

int32_t videoVolumeToHundredths(int32_t volume)
{
    if (volume >= 1000)
        return 0;
    if (volume <= 0)
        return -10000;
    // For example, volume 500 gives 2000 × log10(0.5) ≈ -602.06, and adding 0.5 then flooring
    // gives -602; volume 1 gives -6000.
    return static_cast<int32_t>(std::floor(2000.0 * std::log10(volume / 1000.0) + 0.5));
}

CVideoPlacement placeVideo(int32_t width, int32_t height, int32_t outputWidth, int32_t outputHeight)
{
    CVideoPlacement place;
    // A non-positive size returns the default placement, all fields zero, before anything is
    // divided.
    if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return place;
    const double aspect = static_cast<double>(width) / height;
    // For example, a 1600x900 picture has aspect 1.78, which is at least 1024/768 = 1.33, so it
    // becomes 1024x576 at y = 96.
    if (aspect >= static_cast<double>(outputWidth) / outputHeight) {
        place.width = outputWidth;
        place.height = static_cast<int32_t>(outputWidth / aspect);
        place.y = (outputHeight - place.height) / 2;
    } else {
        place.height = outputHeight;
        place.width = static_cast<int32_t>(outputHeight * aspect);
        place.x = (outputWidth - place.width) / 2;
    }
    return place;
}

} // namespace velnora
