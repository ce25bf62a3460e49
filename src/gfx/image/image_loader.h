#pragma once
// One picture decoder.
#include <string>
#include <vector>

#include "fs/file.h"
#include "gfx/surface.h"

namespace velnora {

class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // File extensions without the dot, in order of preference.
    virtual void getExtensions(std::vector<std::string>& extensions) const = 0;
    // Decodes the open file (from its current position) into `surface`. True on failure.
    [[nodiscard]] virtual bool load(ISurface& surface, CFile& file) = 0;
};

} // namespace velnora
