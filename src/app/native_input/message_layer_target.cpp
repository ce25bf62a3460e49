/*
 * Adapts a message-flow text layer to the input-method text. Each print is converted from UTF-8 to
 * the engine encoding, and an underlined print briefly swaps in an underlined font property. The
 * factory returns a closure that wraps whichever layer is current when it is called.
 */
#include "app/native_input/message_layer_target.h"

#include "base/encoding.h"
#include "text/font_property.h"
#include "text/message/message_flow.h"

namespace velnora {

CMessageLayerTarget::CMessageLayerTarget(std::shared_ptr<CTextLayer> layer)
    : m_layer(std::move(layer))
{
}

void CMessageLayerTarget::clearNow()
{
    m_layer->clearNow();
}

void CMessageLayerTarget::print(const std::string& text, bool underline)
{
    if (text.empty())
        return;
    // If conversion fails, the raw UTF-8 bytes are printed rather than nothing.
    const std::string shown = utf8ToEngine(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
    if (!underline) {
        m_layer->print(shown);
        return;
    }
    const CFontProperty plain = m_layer->getProperty();
    CFontProperty styled = plain;
    styled.style |= CFontProperty::STYLE_UNDERLINE;
    m_layer->setProperty(styled);
    m_layer->print(shown);
    // Restoring the saved property keeps the underline off every later print.
    m_layer->setProperty(plain);
}

void CMessageLayerTarget::newLine()
{
    m_layer->newLine(false);
}

std::function<std::shared_ptr<IImeTarget>()> currentMessageLayer(CMessageFlow& flow)
{
    // The flow is captured by reference and asked again on each call.
    return [&flow]() -> std::shared_ptr<IImeTarget> {
        std::shared_ptr<CTextLayer> layer = flow.currentTextLayer();
        return layer ? std::make_shared<CMessageLayerTarget>(std::move(layer)) : nullptr;
    };
}

} // namespace velnora
