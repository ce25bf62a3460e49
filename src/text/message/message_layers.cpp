// Changing the current message layer (chgmsg, /chgmsg), the link tags and
// already-read tracking.
#include "text/message/message_flow.h"

#include "tag/tag_context.h"
#include "vars/var_tag.h"

#include <cstdlib>

namespace velnora {

namespace {

constexpr const char* kLayerChanged = "メッセージレイヤーが %s に変更されました。";
constexpr const char* kChgmsgUnmatched = "対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。";

} // namespace

// The old name is pushed unless stack=false, so /chgmsg can return to it.
void CMessageFlow::chgmsgTag(CScriptBlock& block)
{
    if (block.flag("stack", true))
        m_layerStack.push_back(m_current);
    // Without an id, the name is the decimal text of a draw from the engine's random source.
    const std::string name = block.has("id") ? block.param("id") : std::to_string(drawRandom(m_engine->random()));
    int32_t mode = LAYERED_KEEP;
    if (block.has("layered"))
        mode = block.param("layered") == "0" ? LAYERED_OUT : LAYERED_IN;
    selectMessageLayer(name, mode);
    CLayerRecord& current = currentRecord();
    // Only a layer with an empty stack gets the default property; switching back later keeps its
    // fonts.
    if (current.fonts.empty()) {
        current.layer->setProperty(m_defaultProperty);
        current.fonts.push_back(m_defaultProperty);
        current.pageFonts = current.fonts;
    }
    m_engine->reportAt(ITagContext::LEVEL_TRACE, block, kLayerChanged, m_current.c_str());
    hideGlyph();
}

void CMessageFlow::chgmsgPopTag(CScriptBlock& block)
{
    // An unmatched /chgmsg is only traced, and the current layer stays.
    if (m_layerStack.empty()) {
        m_engine->reportAt(ITagContext::LEVEL_TRACE, block, kChgmsgUnmatched, m_current.c_str());
        return;
    }
    const std::string name = std::move(m_layerStack.back());
    m_layerStack.pop_back();
    // Returning to a layer never moves it into or out of the tree.
    selectMessageLayer(name, LAYERED_KEEP);
    m_engine->reportAt(ITagContext::LEVEL_TRACE, block, kLayerChanged, m_current.c_str());
    hideGlyph();
}

void CMessageFlow::alreadyReadTag(CScriptBlock& block)
{
    // Read marking stays on unless mode is given as exactly "0".
    m_engine->setReadMarking(!(block.has("mode") && block.param("mode") == "0"));
}

void CMessageFlow::linkTag(CScriptBlock& block, bool direct)
{
    // The link runs as an event block. Only a jump needs the file: with a
    // handler alone the file would turn the event into a jump to its top.
    CScriptBlock action = block;
    // The action is a copy taken now, with the current file completed. The lambda captures the
    // engine pointer, so the engine must outlive the layer's links.
    action.completeTargetFile(m_engine->currentFile());
    ITagContext* engine = m_engine;
    CLinkableTextLayer::ACTION run = [engine, action] { engine->runEventBlock(action); };
    const LAYER_PTR& layer = currentRecord().layer;
    const std::string& type = block.param("type");
    // A type that is absent or "0" starts a plain link, and "1" starts a link with its own
    // colours. Any other type starts no link, but the block is still recorded.
    if (!block.has("type") || type == "0") {
        layer->beginLink(std::move(run));
    } else if (type == "1") {
        using enum CScriptBlock::COLOR_FORM;
        layer->beginColorLink(std::move(run), { block.colorParam("color", COLOR_AS_WRITTEN),
                                                block.colorParam("shadowcolor", COLOR_AS_WRITTEN),
                                                block.colorParam("outlinecolor", COLOR_AS_WRITTEN) });
    }
    if (!direct)
        record(block);
}

void CMessageFlow::linkEndTag(CScriptBlock& block, bool direct)
{
    currentRecord().layer->endLink();
    if (!direct)
        record(block);
}

// Acts on the current layer only.
void CMessageFlow::linkEnableTag(bool on)
{
    const LAYER_PTR& layer = currentRecord().layer;
    if (on)
        layer->enableLinks();
    else
        layer->disableLinks();
}

} // namespace velnora
