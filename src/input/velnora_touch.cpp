#include "input/velnora_touch.h"

#include <array>

namespace velnora {

// "Released" keys are dropped without a release edge, so a gesture that grew
// past one finger never decides with the left button.
void CVelnoraTouch::touchDown(int32_t fingers)
{
    if (m_disabled)
        return;
    constexpr std::array<int32_t, 3> KEYS { KEY_LBUTTON, KEY_TOUCH_TWO, KEY_TOUCH_THREE };
    for (size_t i = 0; i < KEYS.size(); ++i) {
        if (static_cast<int32_t>(i) + 1 == fingers)
            m_input.setKey(KEYS[i], true);
        else
            m_input.releaseKey(KEYS[i]);
    }
    // only a single finger points; more fingers take the pointer away
    const CTouchPoint point = fingers == 1 ? gesturePosition() : CTouchPoint {};
    m_input.setPointerWindowPos(point.x, point.y);
}

void CVelnoraTouch::touchMove(CTouchPoint point)
{
    if (!m_disabled)
        m_input.setPointerWindowPos(point.x, point.y);
}

void CVelnoraTouch::touchUp(int32_t fingers)
{
    if (m_disabled || fingers < 1 || fingers > 3)
        return;
    constexpr std::array<int32_t, 3> KEYS { KEY_LBUTTON, KEY_TOUCH_TWO, KEY_TOUCH_THREE };
    m_input.setKey(KEYS[static_cast<size_t>(fingers - 1)], false);
}

void CVelnoraTouch::touchHold()
{
    if (m_disabled)
        return;
    m_input.releaseKey(KEY_LBUTTON);
    m_input.clickKey(KEY_TOUCH_HOLD);
}

void CVelnoraTouch::touchFlick(FLICK direction)
{
    if (m_disabled)
        return;
    constexpr std::array<int32_t, 4> KEYS { KEY_FLICK_UP, KEY_FLICK_RIGHT, KEY_FLICK_DOWN, KEY_FLICK_LEFT };
    m_input.clickKey(KEYS[static_cast<size_t>(direction)]);
    m_input.releaseKey(KEY_LBUTTON);
    m_input.releaseKey(KEY_TOUCH_TWO);
}

} // namespace velnora
