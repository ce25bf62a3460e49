/*
 * Paces frames on a millisecond clock. pace compares the time since the reference with one period
 * plus the carried fraction, and from that decides whether to sleep and whether to render. woke
 * moves the reference to the wake time and carries the part of the delay that was not slept. wait
 * runs both steps on a clock.
 */
#include "app/launcher/fps.h"

#include <cmath>

#include "host/clock.h"

namespace velnora {

// A zero or negative rate falls back to 60, which also keeps the period's division finite.
CFps::CFps(int32_t fps)
    : m_fps(fps > 0 ? fps : 60)
    , m_period(1000.0f / static_cast<float>(m_fps))
{
}

CFps::CDecision CFps::pace(uint32_t now)
{
    m_frameTime = now;
    m_skipRender = false;
    if (m_noLimit) {
        m_reference = 0;
        return {};
    }
    if (m_reference == 0) {
        m_reference = now;
        return {};
    }
    if (now - m_reference >= 1000) {
        m_carry = 0;
        m_reference = now;
        m_period = 1000.0f / static_cast<float>(m_fps);
        return {};
    }
    // At 60 fps the period is 16.667. With 10 ms elapsed and no carry this gives 6.667, so the
    // caller sleeps 6 ms and woke then keeps about 0.667 as carry.
    const float delay = m_period + m_carry - static_cast<float>(now - m_reference);
    if (delay < 0) {
        // behind: the reference stays, so the next frames catch up
        m_carry = m_period + m_carry;
        m_skipRender = true;
        return { false, 0 };
    }
    if (delay < 1) {
        m_reference = now;
        m_carry = delay;
        return {};
    }
    m_pendingDelay = delay;
    return { true, static_cast<uint32_t>(std::floor(delay)) };
}

void CFps::woke(uint32_t before, uint32_t after)
{
    m_reference = after;
    m_carry = m_pendingDelay - static_cast<float>(after - before);
    m_pendingDelay = 0;
}

bool CFps::wait(host::IClock& clock, const SLEEP& sleep)
{
    const uint32_t now = clock.timeGetTime();
    const CDecision decision = pace(now);
    if (decision.sleep > 0) {
        sleep(decision.sleep);
        woke(now, clock.timeGetTime());
    }
    return decision.render;
}

} // namespace velnora
