#pragma once
// CTextLayer: the display object of one message layer. Text arrives one print
// at a time, is cut into units that must not be split, and each unit (with
// its ruby) becomes a block of character sprites. Blocks go on lines with
// kinsoku (head/foot prohibited characters, hanging punctuation, push-down),
// indents and alignment; a unit that does not fit the page is reported back
// so the caller can break the page. Appearance and clearing tweens run per
// character or per block in the order collectTweenOrder gives.
//
// Sections of the implementation: text_layer.cpp (units, placement, lines,
// finalizeLayout), text_block.cpp (blocks and characters, drawing),
// text_tweens.cpp (clearing and tweens), text_prohibit.cpp (default sets).
#include "display/display_object.h"
#include "display/layer.h"
#include "tween/tween_table.h"
#include "font/font_renderer.h"
#include "gfx/graphics_renderer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velnora {

class CFontProperty;

class CTextLayer : public CDisplayObject {
public:
    // Base of property records a text layer is drawn with.
    class CProperty {
    public:
        virtual ~CProperty() = default;
    };

    // One entry of a text tween list: which property moves, by how much, how
    // long, and the delay per order step.
    class CTweenInfo {
    public:
        enum PARAM : int32_t {
            PARAM_LEFT = 0,
            PARAM_TOP = 1,
            PARAM_ALPHA = 2,
            PARAM_XSCALE = 3,
            PARAM_YSCALE = 4,
            PARAM_ROTATE = 5,
            PARAM_NONE = 6,
        };
        bool operator==(const CTweenInfo&) const = default;

        int32_t param = PARAM_NONE;
        bool entire = false;      // moves whole blocks instead of characters
        int32_t ease = 0;         // easing number of the tween table
        float diff = 0.0f;        // offset of the moving value
        int32_t time = 0;         // duration, ms
        int32_t delay = 0;        // per order step, ms
        bool randomDelay = false; // shuffle the order numbers
        int32_t reserved = 0;
        bool out = false;         // from value to value + diff (else the reverse)
    };

    enum PRINT_RESULT : int32_t {
        PRINT_TOO_WIDE = -1, // the unit alone is wider than the text box; dropped
        PRINT_OVERFLOW = -2, // the unit does not fit on the page
    };

    class COneLine : public CDisplayObject {
    public:
        class COneBlock : public CDisplayObject {
        public:
            enum FLAG : uint32_t {
                FLAG_NOT_HEAD = 0x01,     // must not begin a line
                FLAG_NOT_FOOT = 0x02,     // must not end a line
                FLAG_INDENT_OPEN = 0x04,
                FLAG_INDENT_CLOSE = 0x08,
            };

            class COneChar : public CDisplayObject {
            public:
                COneChar(int32_t sequence, uint16_t code, bool isRuby);
                std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
                float getWidth() const override { return cellWidth; }
                float getHeight() const override { return cellHeight; }
                void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
                void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
                void clearDrawnFlags() override;

                // Shows `glyph` through a sprite from `renderer` (none for an empty glyph).
                void setGlyph(const CFontRenderer::CClippedSurface& glyph, const std::shared_ptr<IGraphicsRenderer>& renderer,
                              int32_t layerMode);
                bool hasGlyph() const { return sprite != nullptr; }

                int32_t sequence = 0;
                uint16_t code = 0;
                bool isRuby = false;
                float x = 0.0f;
                float y = 0.0f;
                float alpha = 1.0f;
                float xScale = 1.0f;
                float yScale = 1.0f;
                float rotate = 0.0f;
                float width = 0.0f; // cell width plus (ruby) kerning; 0 without a glyph
                float cellWidth = 0.0f;
                float cellHeight = 0.0f;
                CFontRenderer::CClippedSurface glyph;
                std::shared_ptr<ILayer> sprite;
                IDisplayObject* spriteObject = nullptr; // the sprite as a display object

            protected:
                void copyCharTo(COneChar& other) const;
            };
            using CHAR_PTR = std::shared_ptr<COneChar>;

            std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
            float getWidth() const override { return width; }
            float getHeight() const override { return height; }
            void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
            void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
            void clearDrawnFlags() override;

            bool hasChars() const { return !base.empty() || !ruby.empty(); }

            std::string text; // the unit's text, for the indent pairs
            float width = 0.0f;
            float height = 0.0f;
            float x = 0.0f;
            float y = 0.0f;
            uint32_t flags = 0;
            bool spacer = false; // an indent spacer
            std::vector<CHAR_PTR> base;
            std::vector<CHAR_PTR> ruby;
            float entireAlpha = 1.0f;
            float entireXScale = 1.0f;
            float entireYScale = 1.0f;
            float entireRotate = 0.0f;
            int32_t style = 0;
            std::shared_ptr<IDisplayObject> glyph; // attached click-wait glyph
        };
        using BLOCK_PTR = std::shared_ptr<COneBlock>;

        std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
        float getWidth() const override { return width; }
        float getHeight() const override { return height; }
        void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
        void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
        void clearDrawnFlags() override;

        // No block, or only an indent spacer.
        bool isBlank() const;

        float width = 0.0f;
        float height = 0.0f;
        int32_t charCount = 0;
        std::vector<BLOCK_PTR> blocks;
        float offset = 0.0f; // x of the first block after alignment
    };
    using COneBlock = COneLine::COneBlock;
    using COneChar = COneBlock::COneChar;
    using LINE_PTR = std::shared_ptr<COneLine>;
    using BLOCK_PTR = COneLine::BLOCK_PTR;
    using CHAR_PTR = COneBlock::CHAR_PTR;

    using STRING_SET = std::set<std::string, std::less<>>;
    using INDENT_PAIRS = std::map<std::string, std::string, std::less<>>;
    using TWEEN_LIST = std::vector<CTweenInfo>;
    // Objects with their order numbers, in layout order.
    using CHAR_ORDER = std::vector<std::pair<CHAR_PTR, float>>;
    using BLOCK_ORDER = std::vector<std::pair<BLOCK_PTR, float>>;

    // Glyphs come from `fontRenderer`; their sprites from `renderer` (no
    // sprites when null: layout still works). Text tweens run in `tweens`,
    // which must outlive the layer.
    CTextLayer(std::shared_ptr<CFontRenderer> fontRenderer, std::shared_ptr<IGraphicsRenderer> renderer,
               CTweenTable& tweens);
    ~CTextLayer() override;

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    void clearDrawnFlags() override;

    virtual float getTextWidth() const;
    virtual float getTextHeight() const;
    virtual float getLastLineWidth() const;
    virtual int32_t getCharset() const { return m_encoding; }
    virtual void setCharset(int32_t code);
    // An empty set installs the default one.
    virtual void setProhibit(const STRING_SET& head, const STRING_SET& foot);
    virtual void resetProhibit();
    // `range` 0: any position opens an indent.
    virtual void setIndent(const INDENT_PAIRS& pairs, int32_t range, bool nest);
    virtual void setWordParts(const STRING_SET& parts);
    // True on overflow (the block is then destroyed).
    virtual bool placeBlock(const BLOCK_PTR& block);
    // The character count, or a PRINT_RESULT; `rest` then views `text` from
    // the unit that failed.
    virtual int32_t print(std::string_view text, std::string_view* rest);
    virtual int32_t print(std::string_view text);
    virtual int32_t addText(std::string_view unit, std::string_view ruby);
    virtual void newLine(bool omitBlankLine);
    // Hangs `glyph` (null: detaches it) at the end of the text: after the
    // last block of the current line when `glyphWidth` still fits the box,
    // else under the line's first block. Its left and top are set.
    virtual void attachGlyph(std::shared_ptr<IDisplayObject> glyph, float glyphWidth);
    virtual void clear(const TWEEN_LIST& tweens);
    virtual void clearNow();
    virtual void applyTextTweens(const TWEEN_LIST& tweens, bool keepOrder);
    virtual void finishTextTweens();
    virtual void finishTextTweensAndRelayout();
    virtual bool areTextTweensDone();
    virtual bool areClearTweensDone();
    virtual LINE_PTR createLine();
    virtual BLOCK_PTR createBlock(std::string_view text, std::string_view ruby);
    virtual CHAR_PTR createChar(uint16_t code, bool isRuby);
    virtual void finalizeLayout();
    // Order numbers of the characters and blocks whose first character has
    // a sequence number of at least `first`.
    virtual void collectTweenOrder(int32_t first, CHAR_ORDER& baseOrder, CHAR_ORDER& rubyOrder, BLOCK_ORDER& blockOrder);

    const CFontProperty& getProperty() const { return *m_property; }
    // Takes effect for the blocks made from now on, and at the next layout.
    void setProperty(const CFontProperty& property);
    const std::shared_ptr<CFontRenderer>& getFontRenderer() const { return m_fontRenderer; }
    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }
    const std::vector<LINE_PTR>& getLines() const { return m_lines; }
    const std::vector<LINE_PTR>& getClearingLines() const { return m_clearingLines; }
    int32_t getCharCount() const { return m_charCount; }
    int32_t getLineIndex() const { return m_lineIndex; }
    bool isLayoutFinal() const { return m_layoutFinal; }
    bool hasChars() const;
    const STRING_SET& getHeadProhibit() const { return m_head; }
    const STRING_SET& getFootProhibit() const { return m_foot; }
    size_t getIndentDepth() const { return m_indentPositions.size(); }
    // Default: the process tween table.
    void setTweenTable(CTweenTable* table) { m_tweenTable = table; }
    CTweenTable& tweenTable() const { return *m_tweenTable; }
    // Seeds the shuffle of random-delay tweens.
    void seedRandom(uint32_t seed) { m_random.seed(seed); }

protected:
    // Copies the layout and settings into `other` (the lines are shared).
    void copyTextLayerTo(CTextLayer& other) const;
    COneLine& currentLine() { return *m_lines[static_cast<size_t>(m_lineIndex)]; }
    // Alignment and bottom alignment of one line.
    void finishLine(COneLine& line);
    // Appends a fresh line below the current one (with the indent spacer).
    void startNextLine();
    void addIndentSpacer(COneLine& line, float width);
    void appendBlock(COneLine& line, const BLOCK_PTR& block);
    BLOCK_PTR createGlyphs(const BLOCK_PTR& block, std::string_view text, std::string_view ruby);
    void tweenObjects(const TWEEN_LIST& tweens, const CHAR_ORDER& chars, const BLOCK_ORDER& blocks, bool clearing);
    static void finishAll(CTweenTable& table, std::vector<CTweenTable::ID>& ids);
    static bool pruneDone(CTweenTable& table, std::vector<CTweenTable::ID>& ids);
    void updateLines(const CMatrix2D& world, float alpha, bool drawing);
    // The ordinary character: glyph, sprite, width and the property's values.
    void initChar(COneChar& ch, bool isRuby);
    // Selects the face and size on the font renderer; true when it cannot.
    [[nodiscard]] bool selectFont(const std::string& face, uint8_t size);
    // Takes the last block off `line`.
    BLOCK_PTR takeLastBlock(COneLine& line);

    std::shared_ptr<CFontRenderer> m_fontRenderer;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::unique_ptr<CFontProperty> m_property;
    int32_t m_encoding;
    STRING_SET m_head;
    STRING_SET m_foot;
    INDENT_PAIRS m_indentPairs;
    int32_t m_indentRange = 0;
    bool m_indentNest = false;
    STRING_SET m_wordParts;
    bool m_layoutFinal = false;
    bool m_afterNewLine = false;
    bool m_pushedDown = false;
    std::vector<std::string> m_indentClosers;
    std::vector<float> m_indentPositions;
    int32_t m_lineIndex = 0;
    float m_lineTop = 0.0f;
    int32_t m_charCount = 0;
    int32_t m_tweenedIndex = 0;
    std::vector<LINE_PTR> m_lines;
    std::vector<LINE_PTR> m_clearingLines;
    std::vector<CTweenTable::ID> m_textTweens;
    std::vector<CTweenTable::ID> m_clearTweens;
    CTweenTable* m_tweenTable;
    std::mt19937 m_random;
    // The renderer keeps a face it could not load: asking again would draw
    // with whatever back-end was selected before.
    bool m_fontFailed = false;
};

// The default prohibited sets of an encoding (the full-width marks only in
// Shift-JIS and UTF-8).
CTextLayer::STRING_SET defaultHeadProhibit(int32_t encoding);
CTextLayer::STRING_SET defaultFootProhibit(int32_t encoding);

} // namespace velnora

// Callers of the layer need the property record's fields.
#include "text/font_property.h"
