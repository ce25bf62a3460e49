#pragma once
// The message layers as the input-method text's target: the current layer
// of the message flow, printed in the engine encoding, the composition with
// the underline style for its print only.
#include <functional>
#include <memory>

#include "app/native_input/ime.h"

namespace velnora {

class CMessageFlow;
class CTextLayer;

class CMessageLayerTarget : public IImeTarget {
public:
    explicit CMessageLayerTarget(std::shared_ptr<CTextLayer> layer);

    void clearNow() override;
    void print(const std::string& text, bool underline) override;
    void newLine() override;

private:
    std::shared_ptr<CTextLayer> m_layer;
};

// What CNativeInputHost::messageLayer wants: the flow's current layer when
// an ime tag starts (null when there is none). `flow` must outlive its use.
std::function<std::shared_ptr<IImeTarget>()> currentMessageLayer(CMessageFlow& flow);

} // namespace velnora
