/*
 * Owns tweens and runs them strictly in order: update advances only the front one, and each that
 * reports finished is destroyed so the next gets the same time in that call; an empty queue counts
 * as finished.
 */
#include "tween/tween_queue.h"

#include <cassert>

namespace velnora {

void CTweenQueue::push(std::unique_ptr<ITween> tween)
{
    assert(tween);
    m_tweens.push_back(std::move(tween));
}

bool CTweenQueue::update(uint32_t now)
{
    while (!m_tweens.empty()) {
        if (!m_tweens.front()->update(now))
            return false;
        m_tweens.pop_front();
    }
    return true;
}

void CTweenQueue::cancel()
{
    // Taken out first: nothing a tween does can reach the ones still queued.
    std::deque<std::unique_ptr<ITween>> tweens = std::move(m_tweens);
    m_tweens.clear();
    for (auto& tween : tweens)
        tween->cancel();
}

void CTweenQueue::finish()
{
    while (!m_tweens.empty()) {
        // Popped before finish runs, so the loop never reaches the same tween twice.
        std::unique_ptr<ITween> tween = std::move(m_tweens.front());
        m_tweens.pop_front();
        tween->finish();
    }
}

} // namespace velnora
