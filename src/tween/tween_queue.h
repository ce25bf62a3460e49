#pragma once
// Tweens run one after another; the sequence of a tweenset block.
#include <deque>
#include <memory>

#include "tween/tween.h"

namespace velnora {

class CTweenQueue : public ITween {
public:
    // Finished when empty; a finished front tween is destroyed and the next
    // one is updated in the same call.
    bool update(uint32_t now) override;
    void cancel() override;
    void finish() override;

    void push(std::unique_ptr<ITween> tween);
    bool empty() const { return m_tweens.empty(); }
    size_t size() const { return m_tweens.size(); }

private:
    std::deque<std::unique_ptr<ITween>> m_tweens;
};

} // namespace velnora
