#pragma once
// CLinkableTextLayer: a text layer whose text between beginLink and endLink
// is clickable. Every character of a link gets a highlight sprite that takes
// the mouse events: type 0 is a white box drawn additively whose opacity
// pulses while the mouse is over the link, type 1 a copy of the glyph in the
// link colours shown instead of the glyph while hovered. A click disables all
// links of the layer and runs the link's action.
#include "text/text_layer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velnora {

class CLinkableTextLayer : public CTextLayer {
public:
    using ACTION = std::function<void()>;
    using COLORS = std::vector<uint32_t>; // text, shadow, outline (0xRRGGBB)

    enum LINK_TYPE : int32_t {
        LINK_HIGHLIGHT = 0,
        LINK_COLORED = 1,
    };

    class CLinkableOneChar : public COneChar {
    public:
        CLinkableOneChar(int32_t sequence, uint16_t code, bool isRuby, CTweenTable* tweens);
        ~CLinkableOneChar() override;
        std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
        void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
        void drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;

        virtual void enableLink();
        virtual void disableLink();
        virtual void hoverOn();
        virtual void hoverOff();
        virtual void onClick() { clicked = true; }
        virtual void onRollOver() { over = true; }
        virtual void onRollOut() { over = false; }

        // The highlight as a display object (null without one).
        IDisplayObject* highlightObject() const;

        uint8_t clicked = 0;
        uint8_t over = 0;
        int32_t kind = LINK_HIGHLIGHT;
        std::shared_ptr<ILayer> highlight;
        // Kind 0: the pulse tween's id (0 when none); kind 1: 1 while hovered.
        int32_t state = 0;

    private:
        void cancelPulse();

        CTweenTable* m_tweens;
    };

    class COneLink {
    public:
        COneLink(CLinkableTextLayer* owner, ACTION action) : owner(owner), action(std::move(action)) { }
        virtual ~COneLink() = default;
        // Once a frame: hover changes, and the action after a click.
        virtual void update();

        std::vector<CLinkableOneChar*> chars;
        CLinkableTextLayer* owner;
        ACTION action;
        bool hovered = false;
    };
    using LINK_PTR = std::shared_ptr<COneLink>;

    using CTextLayer::CTextLayer;

    std::shared_ptr<IDisplayObject> clone(bool copyProperties) override;
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags) override;
    bool placeBlock(const BLOCK_PTR& block) override;
    void clear(const TWEEN_LIST& tweens) override;
    CHAR_PTR createChar(uint16_t code, bool isRuby) override;
    void finalizeLayout() override;

    virtual void beginLink(ACTION action);
    // `colors` is padded with 0 to three entries.
    virtual void beginColorLink(ACTION action, const COLORS& colors);
    virtual void endLink();
    virtual void enableLinks();
    virtual void disableLinks();

    const std::vector<LINK_PTR>& getLinks() const { return m_links; }
    bool isInLink() const { return m_inLink; }
    int32_t getLinkType() const { return m_linkType; }
    const COLORS& getLinkColors() const { return m_linkColors; }

private:
    void makeHighlight(CLinkableOneChar& ch);

    int32_t m_linkType = LINK_HIGHLIGHT;
    COLORS m_linkColors;
    std::vector<LINK_PTR> m_links;
    bool m_inLink = false;
};

} // namespace velnora
