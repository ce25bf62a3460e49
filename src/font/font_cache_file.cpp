// CGlyphCache::save and load: the font-cache folder of page pictures and
// "index.dat".
#include "font/glyph_cache.h"

#include "bytes/buffer/binary_stream.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "gfx/image/png.h"
#include "gfx/memory_surface.h"
#include "os/files.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace velnora {

namespace {

constexpr int32_t kPngLevel = 6;
constexpr const char* kTemporary = ".tmp";
// Fixed bytes of one index entry after its face name.
constexpr size_t kEntryFixedSize = 4 * 4 + 4 + 4 * 4;

std::string pageName(std::string_view directory, size_t n) { return std::string(directory) + std::to_string(n) + ".png"; }

std::string indexName(std::string_view directory) { return std::string(directory) + "index.dat"; }

// True on failure; a failed close counts too, and the stream is closed even after a short write.
bool writeBytes(const std::string& name, const void* bytes, size_t size)
{
    std::FILE* stream = nullptr;
    if (createPathFile(name, &stream, processEncodingFallback()) || !stream)
        return true;
    const bool failed = std::fwrite(bytes, 1, size, stream) != size;
    return (std::fclose(stream) != 0) || failed;
}

bool renameFile(const std::string& from, const std::string& to)
{
    return os::renameFile(hostPath(from, processEncodingFallback()), hostPath(to, processEncodingFallback()));
}

// Values go out as their in-memory bytes, and take reads them back the same way.
template <class T> void put(CBinaryStream& out, T value) { out.write(&value, sizeof value); }

template <class T> bool take(CBinaryStream& in, T& value) { return in.readExact(&value, sizeof value); }

struct SEntry {
    CGlyphCache::SKey key;
    int32_t page = 0;
    // Right and bottom are inclusive edges, which is why load rebuilds the width as right - left +
    // 1.
    float rect[4] = {}; // left, top, right, bottom
};

bool readEntry(CBinaryStream& in, SEntry& entry)
{
    uint32_t length = 0;
    // The name length is checked against the bytes left before the resize, so a corrupt length
    // cannot size a huge string.
    if (take(in, length) || length > in.size() - in.tell())
        return true;
    entry.key.face.resize(length);
    if (in.readExact(entry.key.face.data(), length))
        return true;
    CGlyphCache::SKey& k = entry.key;
    return take(in, k.colour) || take(in, k.shadowColour) || take(in, k.outlineColour) || take(in, k.styleSizeCode)
        || take(in, entry.page) || take(in, entry.rect[0]) || take(in, entry.rect[1]) || take(in, entry.rect[2])
        || take(in, entry.rect[3]);
}

// Whether the cell lies on the page; a zero-sized cell is allowed.
bool fitsPage(const SEntry& e, const ISurface& page)
{
    for (float v : e.rect) {
        if (!std::isfinite(v))
            return false;
    }
    // With inclusive edges a cell whose right is left - 1 has width 0, which passes as the allowed
    // zero-sized cell.
    const float w = e.rect[2] - e.rect[0] + 1;
    const float h = e.rect[3] - e.rect[1] + 1;
    // E.g. on a 512-wide page, left 500 and right 511 give w 12 and 512 <= 512 fits, while right
    // 512 fails.
    return e.rect[0] >= 0 && e.rect[1] >= 0 && w >= 0 && h >= 0 && e.rect[0] + w <= page.getWidth()
        && e.rect[1] + h <= page.getHeight();
}

std::optional<std::vector<SEntry>> readIndex(CBinaryStream& in, const std::vector<SurfacePtr>& pages)
{
    uint32_t count = 0;
    // Every entry takes at least 4 + 36 = 40 bytes, so 400 bytes left allow at most 10 entries. A
    // larger count is rejected before the vector is sized.
    if (take(in, count) || count > (in.size() - in.tell()) / (4 + kEntryFixedSize))
        return std::nullopt;
    std::vector<SEntry> entries(count);
    for (SEntry& entry : entries) {
        // The page number must name a page that actually loaded, and the cell must lie on it.
        if (readEntry(in, entry) || entry.page < 0 || static_cast<size_t>(entry.page) >= pages.size()
            || !fitsPage(entry, *pages[entry.page]))
            return std::nullopt;
    }
    return entries;
}

std::vector<uint8_t> readAll(CFile& file)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    // Reads 64 KiB pieces until read returns 0.
    for (size_t n; (n = file.read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

} // namespace

bool CGlyphCache::save(std::string_view directory, CLooseNames& names) const
{
    std::unordered_map<const ISurface*, int32_t> numbers;
    std::vector<const ISurface*> pages;
    CBinaryStream index;
    put(index, static_cast<uint32_t>(m_glyphs.size()));
    for (const auto& [key, glyph] : m_glyphs) {
        // Pages are numbered in the order the map first meets them, so a page shared by many
        // glyphs is written once.
        auto [it, added] = numbers.emplace(glyph.surface.get(), static_cast<int32_t>(pages.size()));
        if (added)
            pages.push_back(glyph.surface.get());
        put(index, static_cast<uint32_t>(key.face.size()));
        index.write(key.face.data(), key.face.size());
        for (int32_t v : { key.colour, key.shadowColour, key.outlineColour, static_cast<int32_t>(key.styleSizeCode),
                           it->second })
            put(index, v);
        for (float v : { glyph.rect.left, glyph.rect.top, glyph.rect.right, glyph.rect.bottom })
            put(index, v);
    }
    CPng png;
    std::vector<uint8_t> bytes;
    // Every page is written under its ".tmp" name before the index, so a failure here leaves the
    // earlier save untouched.
    for (size_t n = 0; n < pages.size(); ++n) {
        bytes.clear();
        bytes.reserve(102400);
        // Empty glyphs have no page: they are not written.
        if (!pages[n] || png.encode(*pages[n], bytes, kPngLevel, {})
            || writeBytes(pageName(directory, n) + kTemporary, bytes.data(), bytes.size()))
            return true;
    }
    const std::vector<uint8_t> indexBytes = index.toBytes();
    if (writeBytes(indexName(directory) + kTemporary, indexBytes.data(), indexBytes.size()))
        return true;
    // Until the new index is in place there is none, so pages and index
    // never mix across two saves.
    (void)removeFile(names, indexName(directory), processEncodingFallback()); // there may be none yet
    for (size_t n = 0; n < pages.size(); ++n) {
        if (renameFile(pageName(directory, n) + kTemporary, pageName(directory, n)))
            return true;
    }
    // Deletes pages left by a larger earlier save, stopping at the first that cannot be removed;
    // e.g. 5 old pages and 3 new remove 3.png and 4.png.
    for (size_t n = pages.size(); !removeFile(names, pageName(directory, n), processEncodingFallback()); ++n) {
    }
    // The index is renamed last, so a present index always comes with all of its pages.
    return renameFile(indexName(directory) + kTemporary, indexName(directory));
}

bool CGlyphCache::load(std::string_view directory, const std::shared_ptr<IGraphicsRenderer>& renderer,
                       CFileFactory& files, CImageLoaders& loaders)
{
    std::vector<SurfacePtr> pages;
    // Pages load as 0.png, 1.png and so on until the first that fails; their count bounds the page
    // numbers the index may use.
    for (size_t n = 0;; ++n) {
        SurfacePtr page = renderer ? renderer->createSurface() : std::make_shared<CSurface>();
        if (!page || loaders.loadByName(*page, pageName(directory, n)))
            break;
        pages.push_back(std::move(page));
    }
    auto file = files.create();
    // Without an index the loaded pages are dropped and the cache is unchanged.
    if (!file || file->open(indexName(directory)))
        return true;
    const std::vector<uint8_t> bytes = readAll(*file);
    (void)file->close(); // read whole already
    CBinaryStream in(CMemory::copyOf(std::span<const uint8_t>(bytes)));
    // Every entry is validated before any is added, so a bad index changes nothing.
    const auto entries = readIndex(in, pages);
    if (!entries)
        return true;
    for (const SEntry& e : *entries) {
        // E.g. left 10 and right 21 rebuild a width of 12.
        const TRect<float> rect(e.rect[0], e.rect[1], e.rect[2] - e.rect[0] + 1, e.rect[3] - e.rect[1] + 1);
        // Existing entries with the same key are replaced. Loaded pages are neither handed to any
        // atlas nor added to atlasBytes.
        m_glyphs[e.key] = CFontRenderer::CClippedSurface(pages[e.page], rect);
    }
    return false;
}

} // namespace velnora
