#pragma once
// JPEG through libjpeg, with an optional second JPEG that gives the alpha
// channel (used by motion-JPEG video; files never carry one).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/image/image_loader.h"

namespace velnora {

class CJpg : public IImageLoader {
public:
    void getExtensions(std::vector<std::string>& extensions) const override;
    [[nodiscard]] bool load(ISurface& surface, CFile& file) override;

    // 3 components: format 1 (2 with an alpha JPEG); 1 component without
    // alpha: format 0. True on failure.
    [[nodiscard]] bool decode(ISurface& surface, const uint8_t* data, size_t length, const uint8_t* alphaData = nullptr,
                size_t alphaLength = 0);

    // A baseline or progressive scan needs at least one bit per 8x8 block, so a
    // declared size above this many pixels per byte cannot be backed by the data.
    static constexpr uint64_t kMaxPixelsPerByte = 512;

private:
    // Scratch plane for the alpha JPEG, one byte per pixel. Only decode() with
    // an alpha JPEG touches it, so the file loader stays safe on two threads.
    std::vector<uint8_t> m_alpha;
};

} // namespace velnora
