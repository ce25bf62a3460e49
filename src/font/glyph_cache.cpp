/*
 * Hashes cache keys, maps keys to glyph cells and keeps one atlas per size class. Each atlas adds
 * its page bytes to m_atlasBytes through a pointer to that field.
 */
#include "font/glyph_cache.h"

#include <functional>

namespace velnora {

size_t CGlyphCache::SKeyHash::operator()(const SKey& key) const
{
    size_t h = std::hash<std::string>()(key.face);
    // Each mixed value packs two of the four int fields into 64 bits; the constant and shifts
    // spread them before the xor.
    const auto mix = [&h](uint64_t v) { h ^= std::hash<uint64_t>()(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(uint64_t(uint32_t(key.colour)) << 32 | uint32_t(key.shadowColour));
    mix(uint64_t(uint32_t(key.outlineColour)) << 32 | key.styleSizeCode);
    return h;
}

void CGlyphCache::reset()
{
    m_glyphs.clear();
    m_atlases.clear();
    m_atlasBytes = 0;
}

const CFontRenderer::CClippedSurface* CGlyphCache::find(const SKey& key) const
{
    auto found = m_glyphs.find(key);
    // The pointer stays valid until reset clears the map, since unordered_map keeps element
    // addresses across rehashing.
    return found == m_glyphs.end() ? nullptr : &found->second;
}

void CGlyphCache::store(const SKey& key, const CFontRenderer::CClippedSurface& glyph) { m_glyphs[key] = glyph; }

CFontRenderer::CAtlas& CGlyphCache::atlas(int32_t sizeClass, const std::shared_ptr<IGraphicsRenderer>& renderer)
{
    auto found = m_atlases.find(sizeClass);
    if (found == m_atlases.end())
        found = m_atlases.emplace(sizeClass, CFontRenderer::CAtlas(renderer, &m_atlasBytes)).first;
    return found->second;
}

} // namespace velnora
