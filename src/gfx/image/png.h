#pragma once
// PNG through libpng: decoding into the surface formats, the "tEXt" comments,
// and writing surfaces (screenshots, font pages, golden images).
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/image/image_loader.h"

namespace velnora {

class CPng : public IImageLoader {
public:
    using Comments = std::map<std::string, std::string>;

    // With `readWhole` the file is read into memory before decoding.
    explicit CPng(bool readWhole = false) : m_readWhole(readWhole) { }

    void getExtensions(std::vector<std::string>& extensions) const override;
    [[nodiscard]] bool load(ISurface& surface, CFile& file) override;

    // Reads the "tEXt" chunks; a later keyword replaces an earlier one. True on failure.
    [[nodiscard]] bool readComments(CFile& file, Comments& comments);
    // Encodes the surface with the comments before the image data (no row
    // filter, the given zlib level). True on failure.
    [[nodiscard]] bool write(const ISurface& surface, std::FILE* file, int32_t level, const Comments& comments);
    [[nodiscard]] bool writeWithoutComments(const ISurface& surface, std::FILE* file, int32_t level);
    // The same into memory.
    [[nodiscard]] bool encode(const ISurface& surface, std::vector<uint8_t>& out, int32_t level, const Comments& comments);
    // Creates the file (and its folders) and writes it. True on failure.
    [[nodiscard]] bool writeFile(const ISurface& surface, std::string_view path, int32_t level, const Comments& comments = {});

    // Largest chunk readComments will read, and the most decoded bytes per
    // byte of file that deflate can produce.
    static constexpr uint32_t kMaxTextChunk = 1u << 24;
    static constexpr uint64_t kMaxInflateRatio = 1032;

private:
    bool m_readWhole;
};

} // namespace velnora
