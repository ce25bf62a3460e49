// The glyph tag and the click-wait glyph: a layer of the layer tree shown
// where it is, or (homing) drawn at the end of the text.
#include "text/message/message_flow.h"

#include "display/stage.h"
#include "tag/tag_context.h"

#include <cstdlib>

namespace velnora {

namespace {

// Draws a glyph layer of the tree at the end of the text. The layer stays in
// the tree, hidden there: the tree's children live on two pages, so a layer
// taken out of the back page would still be drawn from the front page.
class CGlyphHolder : public CDisplayObject {
public:
    explicit CGlyphHolder(std::shared_ptr<CLayerSet> node) : m_node(std::move(node)) { }

    float getWidth() const override { return m_node->getWidth(); }
    float getHeight() const override { return m_node->getHeight(); }
    void prepareContent(const CMatrix2D& world, float alpha, uint32_t) override
    {
        m_node->setVisible(true);
        m_node->update(world, alpha);
        m_node->setVisible(false);
    }
    void drawContent(const CMatrix2D& world, float alpha, uint32_t) override
    {
        m_node->setVisible(true);
        m_node->draw(world, alpha);
        m_node->setVisible(false);
    }

private:
    std::shared_ptr<CLayerSet> m_node;
};

} // namespace

void CMessageFlow::glyphTag(CScriptBlock& block)
{
    CGlyphInfo& glyph = currentRecord().glyph;
    glyph.enabled = block.has("layer");
    if (glyph.enabled)
        glyph.layer = block.param("layer");
    if (block.has("left"))
        glyph.position.x = block.intParam("left");
    if (block.has("top"))
        glyph.position.y = block.intParam("top");
    if (!block.has("rplayer")) {
        glyph.pageEnabled = glyph.enabled;
        glyph.pageLayer = glyph.layer;
        glyph.pagePosition = glyph.position;
    } else {
        glyph.pageEnabled = true;
        glyph.pageLayer = block.param("rplayer");
        if (block.has("rpleft"))
            glyph.pagePosition.x = block.intParam("rpleft");
        if (block.has("rptop"))
            glyph.pagePosition.y = block.intParam("rptop");
    }
    if (block.has("homing"))
        glyph.homing = block.flag("homing", true);
}

void CMessageFlow::showGlyph()
{
    if (!m_glyph.name.empty() || !m_stage || !m_engine)
        return;
    CLayerRecord& current = currentRecord();
    const CGlyphInfo& glyph = current.glyph;
    const CScriptBlock* next = nextBlock();
    std::string name;
    TPointI position;
    if (next && next->name() == "rp" && glyph.pageEnabled && !glyph.pageLayer.empty()) {
        name = glyph.pageLayer;
        position = glyph.pagePosition;
    } else if (glyph.enabled && !glyph.layer.empty()) {
        name = glyph.layer;
        position = glyph.position;
    } else {
        return;
    }
    std::shared_ptr<CLayerSet> node = m_stage->getRoot()->findLayer(name);
    if (!node)
        return;
    m_glyph.name = name;
    m_glyph.homing = glyph.homing;
    m_glyph.node = node;
    if (!glyph.homing) {
        node->setVisible(true);
        return;
    }
    node->setLeft(static_cast<float>(position.x));
    node->setTop(static_cast<float>(position.y));
    node->setVisible(false);
    current.layer->attachGlyph(std::make_shared<CGlyphHolder>(node), node->getWidth());
    m_glyph.holderLayer = current.layer;
}

void CMessageFlow::hideGlyph()
{
    if (m_glyph.name.empty())
        return;
    if (m_glyph.homing) {
        if (std::shared_ptr<CTextLayer> layer = m_glyph.holderLayer.lock())
            layer->attachGlyph(nullptr, 0.0f);
    }
    // Hidden in the tree also after homing: shown there it would stand at
    // its text-relative position measured from the screen's corner.
    m_glyph.node->setVisible(false);
    m_glyph = CShownGlyph();
}

} // namespace velnora
