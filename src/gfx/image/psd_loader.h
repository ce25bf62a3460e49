#pragma once
// The merged image of a Photoshop document: 8-bit RGB with 3 or 4 channels,
// raw or PackBits, read by the engine itself.
#include <cstdint>
#include <span>

#include "gfx/image/image_loader.h"

namespace velnora {

class CPsdLoader : public IImageLoader {
public:
    // With `removeWhiteMatte`, half-transparent colours that were blended over
    // white are restored.
    explicit CPsdLoader(bool removeWhiteMatte = false) : m_removeWhiteMatte(removeWhiteMatte) { }

    void getExtensions(std::vector<std::string>& extensions) const override;
    [[nodiscard]] bool load(ISurface& surface, CFile& file) override;

    // The image data after the compression field, already in memory. True on failure.
    [[nodiscard]] bool decodeImage(ISurface& surface, int32_t channels, int32_t compression, std::span<const uint8_t> data) const;

private:
    void finishAlpha(ISurface& surface, int32_t channels) const;

    bool m_removeWhiteMatte;
};

} // namespace velnora
