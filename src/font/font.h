#pragma once
// CFont: one font back-end turning a character code into a glyph picture.
#include "base/encoding.h"

#include <cstdint>
#include <string_view>

namespace velnora {

class CFont {
public:
    // One glyph inside its character cell. The pixels stay valid until the
    // next call on the same font.
    struct SGlyph {
        const uint8_t* pixels = nullptr; // null for an empty glyph
        int32_t advance = 0;             // pixels the pen moves
        int32_t cellHeight = 0;
        int32_t xOffset = 0;             // of the pixels inside the cell, >= 0
        int32_t yOffset = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t bytesPerPixel = 1;       // 1 coverage, 4 colour (B, G, R, A)
        int32_t pitch = 0;

        // Raises the advance and the cell height to hold the pixels.
        void fitCell();
    };

    CFont();
    virtual ~CFont() = default;
    // Makes the face current at `size` pixels. True on failure.
    [[nodiscard]] virtual bool load(std::string_view face, int32_t charset, uint8_t size, bool bold, bool italic,
                      bool monochrome) = 0;
    virtual int32_t getCharset() const { return m_encoding; }
    virtual void setCharset(int32_t code) { m_encoding = code; }
    // True on failure (no face, or no such glyph).
    [[nodiscard]] virtual bool getGlyph(uint16_t code, SGlyph& glyph) = 0;
    virtual uint8_t getSize() const { return m_size; }
    virtual int32_t getStrikeoutSize() const { return m_strikeoutSize; }
    virtual int32_t getStrikeoutPosition() const { return m_strikeoutPosition; }
    virtual int32_t getUnderscoreSize() const { return m_underscoreSize; }
    virtual int32_t getUnderscorePosition() const { return m_underscorePosition; }

protected:
    int32_t m_encoding;
    uint8_t m_size = 0;
    int32_t m_strikeoutSize = 0;
    int32_t m_strikeoutPosition = 0; // rows from the top of the cell
    int32_t m_underscoreSize = 0;
    int32_t m_underscorePosition = 0;
};

// The full-width space of an encoding kind: 0x8140 in Shift-JIS, else U+3000.
inline uint16_t fullWidthSpace(int32_t encoding) { return encoding == ENCODING_SJIS ? 0x8140 : 0x3000; }

// The UTF-16 unit a character code of `encoding` stands for (the code itself
// below 0x80 and in UTF-8 mode); 0 when it converts to nothing.
uint16_t unicodeOf(uint16_t code, int32_t encoding);

// The first UTF-16 unit of UTF-8 text; nullopt-like 0 for bad or empty text.
uint16_t firstUtf16Unit(std::string_view utf8);

} // namespace velnora
