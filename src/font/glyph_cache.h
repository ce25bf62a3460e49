#pragma once
// One game's glyph cache: every finished glyph by face, colours, style, size
// and code; the atlas of each size class; the bytes spent on pages. The font
// renderers of a game share it; writing it to a folder and reading it back
// spares a game re-rendering.
#include "font/font_renderer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velnora {

class CLooseNames;

class CGlyphCache {
public:
    struct SKey {
        std::string face;
        int32_t colour = 0;
        int32_t shadowColour = 0;
        int32_t outlineColour = 0;
        uint32_t styleSizeCode = 0; // style << 24 | size << 16 | code

        bool operator==(const SKey&) const = default;
    };
    struct SKeyHash {
        size_t operator()(const SKey& key) const;
    };
    using MAP = std::unordered_map<SKey, CFontRenderer::CClippedSurface, SKeyHash>;

    // Forgets every glyph, atlas and the byte count (tests, shutdown).
    void reset();

    const CFontRenderer::CClippedSurface* find(const SKey& key) const;
    void store(const SKey& key, const CFontRenderer::CClippedSurface& glyph);
    const MAP& glyphs() const { return m_glyphs; }

    // The atlas of size class `sizeClass` (size >> 3), made on first use.
    CFontRenderer::CAtlas& atlas(int32_t sizeClass, const std::shared_ptr<IGraphicsRenderer>& renderer);
    // Bytes allocated for atlas pages so far.
    size_t atlasBytes() const { return m_atlasBytes; }

    // Writes one PNG per page ("0.png", "1.png", ...) and "index.dat" under
    // `directory` (a prefix: it ends with its separator). Files are written
    // under temporary names and renamed, "index.dat" last; `names` finds the
    // files of an earlier save whatever their letter case. True on failure.
    [[nodiscard]] bool save(std::string_view directory, CLooseNames& names) const;
    // Reads the pages through `loaders` into surfaces of `renderer` (memory
    // surfaces when null) and adds the entries of "index.dat". An index that
    // does not read whole, or names a page or cell that does not exist,
    // leaves the cache as it was. True when no index was read.
    [[nodiscard]] bool load(std::string_view directory, const std::shared_ptr<IGraphicsRenderer>& renderer, CFileFactory& files,
              CImageLoaders& loaders);

private:
    MAP m_glyphs;
    std::map<int32_t, CFontRenderer::CAtlas> m_atlases;
    size_t m_atlasBytes = 0;
};

} // namespace velnora
