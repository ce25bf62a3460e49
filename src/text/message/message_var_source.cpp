/*
 * Answers the var tag's queries about message layers by reading the message flow: the current text
 * layer's measures, the page of a named layer record, and backlog pages through the page sink.
 * Both kinds of tag list come from one helper that renders font entries (only when asked) and then
 * blocks. A layer page and a backlog page therefore give lists of the same shape.
 */
#include "text/message/message_var_source.h"

#include "text/message/message_flow.h"

namespace velnora {

namespace {

// The property text of each font entry (when asked), then each block as its
// tag text.
std::vector<std::string> tagTexts(const IPageSink::FONT_STACK& fonts, const IPageSink::BLOCK_LIST& blocks, bool allFont)
{
    std::vector<std::string> texts;
    // When allFont is false, the list holds only the blocks' rendered texts.
    if (allFont)
        for (const CFontProperty& font : fonts)
            texts.push_back(font.toText());
    for (const CScriptBlock& block : blocks)
        texts.push_back(block.render());
    return texts;
}

} // namespace

std::optional<IVarMessages::CLayerSize> CMessageVarSource::currentLayerSize()
{
    const CMessageFlow::LAYER_PTR& layer = m_flow.currentTextLayer();
    // With no current text layer the result is nullopt, not a size of zeros.
    if (!layer)
        return std::nullopt;
    CLayerSize size;
    size.width = layer->getTextWidth();
    size.height = layer->getTextHeight();
    size.lineWidth = layer->getLastLineWidth();
    return size;
}

std::optional<std::vector<std::string>> CMessageVarSource::messageTags(std::string_view id, bool allFont)
{
    // The view is copied into a std::string for the lookup. An unknown id gives nullopt, while a
    // known id whose page is empty gives an empty list.
    const CMessageFlow::CLayerRecord* record = m_flow.findRecord(std::string(id));
    if (!record)
        return std::nullopt;
    return tagTexts(record->pageFonts, record->page, allFont);
}

int32_t CMessageVarSource::backlogSize()
{
    const IPageSink* sink = m_flow.pageSink();
    // With no sink plugged in, the backlog reads as zero pages.
    return sink ? sink->pageCount() : 0;
}

std::vector<std::string> CMessageVarSource::backlogTags(int32_t page, bool allFont)
{
    const IPageSink* sink = m_flow.pageSink();
    // No sink or an out-of-range page gives an empty list, the same result as an empty page.
    if (!sink || page < 0 || page >= sink->pageCount())
        return {};
    return tagTexts(sink->pageFonts(page), sink->pageBlocks(page), allFont);
}

} // namespace velnora
