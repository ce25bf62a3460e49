/*
 * Tracks the active touches by id and folds them into one gesture at a time: its finger count, its
 * position while one finger leads it, and a consumed flag. A hold or flick sets that flag so that
 * no tap follows. Callbacks fire on a joining down (with the count), on a single-finger move, on
 * the last finger up, for a hold from update, and for a flick at release. Host events reach the
 * base through CMultiTouch::handleEvent.
 */
#include "input/multi_touch.h"

#include <algorithm>
#include <cstdlib>

namespace velnora {
namespace {

int32_t distance(int32_t a, int32_t b)
{
    // Computed in 64 bits and saturated at INT32_MAX, so extreme coordinates cannot overflow.
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t(a) - b), INT32_MAX));
}

} // namespace

void CMultiTouchBase::touchDownAt(int64_t id, CTouchPoint point, uint32_t now)
{
    if (m_touches.contains(id)) {
        touchMoveAt(id, point);
        return;
    }
    // Fingers past the limit are never stored, so their later moves and ups are ignored too.
    if (m_maxTouches >= 0 && static_cast<int64_t>(m_touches.size()) >= m_maxTouches)
        return;
    bool joins = true;
    if (m_touches.empty()) {
        m_fingers = 1;
        m_gesture = point;
        m_consumed = false;
    } else if (now - m_lastDown <= GESTURE_JOIN_MS) {
        m_fingers = static_cast<int32_t>(m_touches.size()) + 1;
        // A multi-finger gesture has no position.
        m_gesture = {};
    } else {
        joins = false; // too late to change the gesture
    }
    m_lastDown = now;
    m_touches[id] = CTouch { point, point, 0, 0, now };
    if (joins && !m_consumed)
        touchDown(m_fingers);
}

void CMultiTouchBase::touchMoveAt(int64_t id, CTouchPoint point)
{
    const auto found = m_touches.find(id);
    if (found == m_touches.end())
        return;
    CTouch& touch = found->second;
    touch.last = point;
    touch.strayX = std::max(touch.strayX, distance(point.x, touch.first.x));
    touch.strayY = std::max(touch.strayY, distance(point.y, touch.first.y));
    if (m_fingers == 1 && !m_consumed) {
        m_gesture = point;
        touchMove(point);
    }
}

void CMultiTouchBase::touchUpAt(int64_t id, CTouchPoint point, uint32_t now)
{
    if (!m_touches.contains(id))
        return;
    // Records the final position before the flick test reads it.
    touchMoveAt(id, point);
    const CTouch touch = m_touches[id];
    m_touches.erase(id);
    testFlick(touch, now);
    if (m_touches.empty()) {
        if (!m_consumed)
            touchUp(m_fingers);
        m_fingers = 0;
    }
}

void CMultiTouchBase::testFlick(const CTouch& touch, uint32_t now)
{
    // Only unconsumed single-finger gestures that end within 500 ms qualify.
    if (m_flickSensitivity < 0 || m_fingers != 1 || m_consumed || now - touch.start > FLICK_MS)
        return;
    const int64_t dx = int64_t(touch.last.x) - touch.first.x;
    const int64_t dy = int64_t(touch.last.y) - touch.first.y;
    // Horizontal wins only when strictly larger than vertical: with sensitivity 40, dx 50 and dy
    // 10 give a right flick, and dx 30 and dy -45 give an up flick.
    if (std::llabs(dy) < std::llabs(dx) && std::llabs(dx) > m_flickSensitivity) {
        touchFlick(dx >= 1 ? FLICK_RIGHT : FLICK_LEFT);
        m_consumed = true;
    } else if (std::llabs(dy) > m_flickSensitivity) {
        touchFlick(dy >= 1 ? FLICK_DOWN : FLICK_UP);
        m_consumed = true;
    }
}

void CMultiTouchBase::update(uint32_t now)
{
    if (!m_holdEnabled || m_fingers != 1 || m_consumed || m_touches.size() != 1)
        return;
    const CTouch& touch = m_touches.begin()->second;
    // Fires once, since consumed blocks it afterwards; a stray of 11 px on either axis rules it
    // out for that touch.
    if (now - touch.start > HOLD_MS && touch.strayX <= HOLD_SLOP && touch.strayY <= HOLD_SLOP) {
        m_consumed = true;
        touchHold();
    }
}

void CMultiTouchBase::resetTouches()
{
    m_touches.clear();
    m_fingers = 0;
    m_gesture = {};
    m_consumed = false;
}

bool CMultiTouch::handleEvent(const host::CHostEvent& event, uint32_t now)
{
    const CTouchPoint point { event.x, event.y };
    switch (event.type) {
    case host::EVENT::TOUCH_DOWN:
        touchDownAt(event.touchId, point, now);
        return true;
    case host::EVENT::TOUCH_MOVE:
        touchMoveAt(event.touchId, point);
        return true;
    case host::EVENT::TOUCH_UP:
        touchUpAt(event.touchId, point, now);
        return true;
    default:
        return false;
    }
}

} // namespace velnora
