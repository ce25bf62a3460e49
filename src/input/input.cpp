/*
 * Turns the input source's levels into the engine's key and mouse state once a frame, skipping
 * keys driven another way. Wheel events come in separately as wheel codes.
 */
#include "input/input.h"

#include "input/controller_map.h"
#include "input/multi_touch.h"

namespace velnora {

CInput::CInput(host::IInputSource& source)
    : m_source(source)
{
}

void CInput::update(uint32_t now)
{
    CInputBase::update(now);
    m_injected = false;
    const bool swapped = m_source.areMouseButtonsSwapped();
    // Wheel codes are set only through handleEvent. Driven keys, and the left button during a
    // touch, are not overwritten from the source; m_injected records that one was skipped.
    for (int32_t key = 0; key < KEY_KEYBOARD_COUNT; ++key) {
        if (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN)
            continue;
        if (isDriven(key) || (key == KEY_LBUTTON && m_touch && m_touch->isTouching())) {
            m_injected = true;
            continue;
        }
        int32_t physical = key;
        // With swapped buttons, the engine's left button reads the physical right one, and the
        // other way round.
        if (swapped && (key == KEY_LBUTTON || key == KEY_RBUTTON))
            physical = key == KEY_LBUTTON ? KEY_RBUTTON : KEY_LBUTTON;
        applyLevel(key, m_source.isKeyDown(physical), now);
    }
    const host::CControllerState* pad = m_source.controller();
    for (int32_t code = KEY_PAD_BUTTON_FIRST; code <= KEY_PAD_HAT_LAST; ++code)
        applyLevel(code, pad != nullptr && isControllerCodeDown(*pad, code), now);
    // This comes after every level is read, so a press released within the frame is seen exactly
    // once.
    m_source.acknowledge();
}

void CInput::resetAll()
{
    CInputBase::resetAll();
    m_source.acknowledge();
}

bool CInput::isMouseInClient()
{
    getWindowMousePos(); // the position and the flag are read once a frame
    return m_source.isForeground() && m_inClient;
}

void CInput::readMouse()
{
    m_inClient = false;
    if (!m_source.isForeground()) {
        setWindowMouse({ -1, -1 });
        return;
    }
    const host::CCursor cursor = m_source.cursor();
    // While the system cursor still sits where a position was placed, the placed position stands.
    // Once the cursor moves, it takes over.
    if (m_cursorAtPlacement) {
        if (m_cursorAtPlacement->x == cursor.x && m_cursorAtPlacement->y == cursor.y) {
            const TMousePoint<int32_t> placed = getWindowMousePos(); // already read: no recursion
            m_inClient = placed.x >= 0 && placed.y >= 0; // a finger is inside the client area
            return;
        }
        m_cursorAtPlacement.reset();
    }
    m_inClient = cursor.inClient;
    setWindowMouse({ cursor.x, cursor.y });
}

void CInput::setWindowMousePos(float x, float y)
{
    CInputBase::setWindowMousePos(x, y);
    m_cursorAtPlacement.reset();
    const TMousePoint<int32_t> window = getWindowMousePos();
    m_source.moveCursor(window.x, window.y);
    // Read back from the source after the move, since the placed point may lie outside the client
    // area.
    m_inClient = m_source.cursor().inClient;
}

bool CInput::handleEvent(const host::CHostEvent& event)
{
    // Only a wheel event with nonzero notches is consumed; every other event returns false.
    if (event.type != host::EVENT::WHEEL || event.value == 0)
        return false;
    setWheel(event.value > 0);
    return true;
}

} // namespace velnora
