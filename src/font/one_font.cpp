/*
 * Keeps one FreeType face per key for the whole process and hands out shared COneFont objects over
 * it. acquire and release count users under the table's mutex. All faces share one FreeType
 * library held through a weak pointer, so it is created with the first face and freed when the
 * last COneFont holding it goes. A face is sized with requestSize before ascent, scale or render
 * are used.
 */
#include "font/one_font.h"

#include FT_SYNTHESIS_H

#include <map>
#include <mutex>

namespace velnora {

struct SFreeTypeLibrary {
    FT_Library library = nullptr;
    ~SFreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The faces open in the process by key, and the FreeType instance that lives
// as long as one of them does.
struct SFaceTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<CFreeTypeFont::COneFont>> faces;
    std::weak_ptr<SFreeTypeLibrary> library;
};

SFaceTable& table()
{
    static SFaceTable instance;
    return instance;
}

// Called with the table's mutex held. Reuses the library while any face still holds it; otherwise
// starts a new one, and on failure returns null and leaves the weak pointer as it was.
std::shared_ptr<SFreeTypeLibrary> sharedLibrary(SFaceTable& t)
{
    if (auto existing = t.library.lock())
        return existing;
    auto created = std::make_shared<SFreeTypeLibrary>();
    if (FT_Init_FreeType(&created->library) != 0) {
        created->library = nullptr;
        return nullptr;
    }
    t.library = created;
    return created;
}

} // namespace

std::shared_ptr<CFreeTypeFont::COneFont> CFreeTypeFont::COneFont::acquire(const std::string& key, const Reader& read,
                                                                         int32_t index)
{
    SFaceTable& t = table();
    std::lock_guard lock(t.mutex);
    // A known key is returned as it stands: read is not called and index is ignored, so one key
    // has to name one face.
    if (auto found = t.faces.find(key); found != t.faces.end()) {
        ++found->second->m_users;
        return found->second;
    }
    auto bytes = read();
    if (!bytes || bytes->empty() || index < 0)
        return nullptr;
    std::shared_ptr<COneFont> font(new COneFont());
    font->m_library = sharedLibrary(t);
    if (!font->m_library)
        return nullptr;
    // The bytes move into the object before the face is opened: FreeType reads a memory face in
    // place, so they must live as long as m_face does.
    font->m_bytes = std::move(*bytes);
    if (FT_New_Memory_Face(font->m_library->library, font->m_bytes.data(), static_cast<FT_Long>(font->m_bytes.size()),
                           index, &font->m_face) != 0) {
        font->m_face = nullptr;
        return nullptr;
    }
    font->m_users = 1;
    t.faces.emplace(key, font);
    return font;
}

void CFreeTypeFont::COneFont::release(const std::string& key)
{
    SFaceTable& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.faces.find(key);
    if (found != t.faces.end() && --found->second->m_users <= 0)
        t.faces.erase(found);
}

size_t CFreeTypeFont::COneFont::count()
{
    SFaceTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.faces.size();
}

// The face is freed in the body, before the members m_bytes and m_library are destroyed, so the
// library and the font bytes outlive it.
CFreeTypeFont::COneFont::~COneFont()
{
    if (m_face)
        FT_Done_Face(m_face);
}

bool CFreeTypeFont::COneFont::requestSize(uint8_t size)
{
    FT_Size_RequestRec request {};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.width = 0;
    // FreeType sizes are 26.6 fixed point: 16 pixels asks for a height of 1024.
    request.height = static_cast<FT_Long>(size) * 64;
    request.horiResolution = 0;
    request.vertResolution = 0;
    if (size == 0 || FT_Request_Size(m_face, &request) != 0)
        return true;
    m_size = size;
    return false;
}

int32_t CFreeTypeFont::COneFont::ascent() const
{
    if (m_face->units_per_EM == 0)
        return static_cast<int32_t>(m_face->size->metrics.ascender >> 6);
    // Example: ascender 1638, 16 pixels per EM and 2048 units give 1638 * 16 / 2048 = 12.8,
    // truncated to 12; 64-bit arithmetic keeps the product from overflowing.
    return static_cast<int32_t>(static_cast<int64_t>(m_face->ascender) * m_face->size->metrics.y_ppem
                                / m_face->units_per_EM);
}

int32_t CFreeTypeFont::COneFont::scale(int32_t units) const
{
    if (m_face->units_per_EM == 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(units) * m_face->size->metrics.y_ppem / m_face->units_per_EM);
}

FT_GlyphSlot CFreeTypeFont::COneFont::render(uint32_t unicode, bool embolden, bool slant, bool monochrome)
{
    const FT_UInt index = m_face->charmap ? FT_Get_Char_Index(m_face, unicode) : unicode;
    // Outlines only: embedded bitmaps may be one-bit or colour and have no
    // place in a coverage glyph.
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(m_face, index, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = m_face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    if (embolden)
        FT_GlyphSlot_Embolden(slot);
    if (slant)
        FT_GlyphSlot_Oblique(slot);
    if (FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    const FT_Bitmap& bitmap = slot->bitmap;
    const unsigned char mode = monochrome ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
    // Rows must run top-down (non-negative pitch) in the asked pixel mode; an empty bitmap passes,
    // as blank glyphs such as spaces have none.
    if (bitmap.rows > 0 && (bitmap.pixel_mode != mode || bitmap.pitch < 0 || !bitmap.buffer))
        return nullptr;
    return slot;
}

} // namespace velnora
