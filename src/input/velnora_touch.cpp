#include "input/velnora_touch.h"

#include <array>

namespace velnora {

// "Released" keys are dropped without a release edge, so a gesture that grew
// past one finger never decides with the left button.
void CVelnoraTouch::touchDown(int32_t fingers)
{
    if (m_disabled)
        return;
    m_input.releaseKey(fingers == 1 ? KEY_TOUCH_TWO : KEY_LBUTTON);
    if (fingers == 1) {
        m_input.setKey(KEY_LBUTTON, true);
        m_input.releaseKey(KEY_TOUCH_THREE);
        const CTouchPoint point = gesturePosition();
        m_input.setPointerWindowPos(point.x, point.y);
        return;
    }
    if (fingers == 2)
        m_input.setKey(KEY_TOUCH_TWO, true);
    else
        m_input.releaseKey(KEY_TOUCH_TWO);
    if (fingers == 3)
        m_input.setKey(KEY_TOUCH_THREE, true);
    else
        m_input.releaseKey(KEY_TOUCH_THREE);
    m_input.setPointerWindowPos(-1, -1);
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
