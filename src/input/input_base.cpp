/*
 * Keeps a state machine (up, pressed, held, repeating, released) for every key code, plus a mouse
 * position converted between window pixels and logical coordinates. Physical keys move through
 * applyLevel, which derived classes call with each key's current level. Engine-driven keyboard
 * keys instead get a deque of states per key, and update takes one state from each deque per call.
 * Every key query goes through query, which withholds answers in the background and for mouse
 * buttons outside the client, and clears the wheel codes once read. The mouse is read lazily, at
 * most once between updates.
 */
#include "input/input_base.h"

#include <algorithm>
#include <cmath>

namespace velnora {
namespace {

int32_t toPixel(double value)
{
    if (!std::isfinite(value))
        return -1;
    return static_cast<int32_t>(std::clamp(std::floor(value), double(INT32_MIN), double(INT32_MAX)));
}

// Only keyboard codes have queues and driven flags; m_state and m_pressTime cover every key code.
bool isQueued(int32_t key)
{
    return key >= 0 && key < KEY_KEYBOARD_COUNT;
}

} // namespace

void CInputBase::update(uint32_t)
{
    // One queued state per key per call, so a click queued as pressed, released, up takes three
    // updates to play out; keys with empty queues keep their state.
    for (size_t key = 0; key < m_queue.size(); ++key) {
        if (!m_queue[key].empty()) {
            m_state[key] = m_queue[key].front();
            m_queue[key].pop_front();
        }
    }
    // The next position query reads the cursor again.
    m_mouseRead = false;
}

bool CInputBase::isAnyKeyActive() const
{
    for (const int32_t state : m_state)
        if (state != STATE_UP)
            return true;
    // Queued states count as activity even while the key is up, so a caller polling this keeps
    // updating until a queued click has played out.
    for (const auto& queue : m_queue)
        if (!queue.empty())
            return true;
    return false;
}

void CInputBase::resetAll()
{
    m_state.fill(STATE_UP);
    m_pressTime.fill(0);
    m_driven.fill(false);
    for (auto& queue : m_queue)
        queue.clear();
}

// Reads a key's state for a query. The wheel codes are consumed by any read;
// nothing counts while the window is in the background, and the mouse
// buttons only count over the client area.
bool CInputBase::query(int32_t key, int32_t& state)
{
    if (!isKeyCode(key))
        return false;
    // The wheel state is copied before it is cleared, so only the first query after a notch sees
    // it, and it is cleared even when the answer is then withheld.
    state = m_state[static_cast<size_t>(key)];
    if (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN)
        m_state[static_cast<size_t>(key)] = STATE_UP;
    if (!isForeground())
        return false;
    if ((key == KEY_LBUTTON || key == KEY_RBUTTON) && !isMouseInClient())
        return false;
    return true;
}

bool CInputBase::isPushed(int32_t key)
{
    int32_t state = STATE_UP;
    // Held does not count, so a held key answers on its press frame and then on every frame past
    // the repeat delay.
    return query(key, state) && (state == STATE_PRESSED || state == STATE_REPEATING);
}

bool CInputBase::isDown(int32_t key)
{
    int32_t state = STATE_UP;
    // Relies on the enum order pressed 1, held 2, repeating 3.
    return query(key, state) && state >= STATE_PRESSED && state <= STATE_REPEATING;
}

bool CInputBase::isPressed(int32_t key)
{
    int32_t state = STATE_UP;
    return query(key, state) && state == STATE_PRESSED;
}

bool CInputBase::isReleased(int32_t key)
{
    int32_t state = STATE_UP;
    return query(key, state) && state == STATE_RELEASED;
}

bool CInputBase::isDecided(int32_t key)
{
    const bool driven = hasQueuedStates(key);
    int32_t state = STATE_UP;
    if (!query(key, state))
        return false;
    // For a clickKey: after update one the state is pressed with [released, up] queued, so false;
    // after update two it is released with [up] queued, so true; after update three the queue is
    // empty and the state up, so false.
    return driven ? state == STATE_RELEASED : state == STATE_PRESSED;
}

bool CInputBase::hasQueuedStates(int32_t key) const
{
    return isQueued(key) && !m_queue[static_cast<size_t>(key)].empty();
}

void CInputBase::ensureMouse()
{
    if (!m_mouseRead) {
        m_mouseRead = true;
        readMouse();
    }
}

bool CInputBase::isMouseIn(float left, float top, float right, float bottom)
{
    ensureMouse();
    return m_mouse.x >= left && m_mouse.x <= right && m_mouse.y >= top && m_mouse.y <= bottom;
}

bool CInputBase::isMouseInClient()
{
    // The base treats the whole window as client while it has the focus.
    return isForeground();
}

CInputBase::TMousePoint<float> CInputBase::getMousePos()
{
    ensureMouse();
    return m_mouse;
}

CInputBase::TMousePoint<int32_t> CInputBase::getWindowMousePos()
{
    ensureMouse();
    return m_windowMouse;
}

// A new display fit applies to the position already read this frame.
void CInputBase::setMouseScale(float scale)
{
    m_mouseScale = scale;
    setWindowMouse(m_windowMouse);
}

void CInputBase::setMouseOffset(float x, float y)
{
    m_mouseOffsetX = x;
    m_mouseOffsetY = y;
    setWindowMouse(m_windowMouse);
}

void CInputBase::setWindowMouse(TMousePoint<int32_t> window)
{
    m_windowMouse = window;
    if (window == TMousePoint<int32_t> { -1, -1 }) {
        m_mouse = { -1.0f, -1.0f };
        return;
    }
    // Logical = (window - offset) * scale: window x 500, offset 100, scale 0.5 gives 200.
    m_mouse.x = (static_cast<float>(window.x) - m_mouseOffsetX) * m_mouseScale;
    m_mouse.y = (static_cast<float>(window.y) - m_mouseOffsetY) * m_mouseScale;
}

void CInputBase::setWindowMousePos(float x, float y)
{
    // The inverse of setWindowMouse: logical 200, scale 0.5, offset 100 gives 500; a non-positive
    // scale falls back to 1.
    const double scale = m_mouseScale > 0.0f ? m_mouseScale : 1.0;
    setWindowMouse({ toPixel(x / scale + m_mouseOffsetX), toPixel(y / scale + m_mouseOffsetY) });
    // Keeps this frame's lazy read from overwriting the placed position.
    m_mouseRead = true;
}

void CInputBase::setPointerWindowPos(int32_t x, int32_t y)
{
    setWindowMouse({ x, y });
    m_mouseRead = true;
    pointerPlaced();
}

void CInputBase::setWheel(bool up)
{
    m_state[up ? KEY_WHEEL_UP : KEY_WHEEL_DOWN] = STATE_PRESSED;
}

void CInputBase::applyLevel(int32_t key, bool down, uint32_t now)
{
    if (!isKeyCode(key))
        return;
    int32_t& state = m_state[static_cast<size_t>(key)];
    uint32_t& pressTime = m_pressTime[static_cast<size_t>(key)];
    if (!down) {
        // Released only follows a down state, so it lasts one frame before the key returns to up.
        state = state >= STATE_PRESSED && state <= STATE_REPEATING ? STATE_RELEASED : STATE_UP;
    } else if (state == STATE_UP || state == STATE_RELEASED) {
        state = STATE_PRESSED;
        pressTime = now;
    } else {
        // the difference survives the wrap of the millisecond clock
        const auto held = static_cast<int32_t>(now - pressTime);
        // With delay 500 and a press at 1000, the state is held at 1400 (400) and repeating at
        // 1600; a press at 4294967000 read at 200 gives 496.
        state = held > m_repeatDelay ? STATE_REPEATING : STATE_HELD;
    }
}

bool CInputBase::isDriven(int32_t key) const
{
    return isQueued(key) && (m_driven[static_cast<size_t>(key)] || !m_queue[static_cast<size_t>(key)].empty());
}

void CInputBase::setKey(int32_t key, bool down)
{
    if (!isQueued(key))
        return;
    auto& queue = m_queue[static_cast<size_t>(key)];
    // Up and held only settle an edge. Queue [pressed, held] followed by a release becomes
    // [pressed], then [pressed, released, up], so the press is not lost.
    std::erase_if(queue, [](int32_t state) { return state == STATE_UP || state == STATE_HELD; });
    const int32_t last = queue.empty() ? m_state[static_cast<size_t>(key)] : queue.back();
    if (down && last != STATE_PRESSED && last != STATE_HELD) {
        queue.push_back(STATE_PRESSED);
        queue.push_back(STATE_HELD);
    } else if (!down && last != STATE_RELEASED && last != STATE_UP) {
        queue.push_back(STATE_RELEASED);
        queue.push_back(STATE_UP);
    }
    m_driven[static_cast<size_t>(key)] = down;
}

void CInputBase::clickKey(int32_t key)
{
    if (!isQueued(key))
        return;
    auto& queue = m_queue[static_cast<size_t>(key)];
    // Appended after any queued states, so clicks queued together play out one after another.
    queue.insert(queue.end(), { STATE_PRESSED, STATE_RELEASED, STATE_UP });
}

void CInputBase::releaseKey(int32_t key)
{
    if (!isQueued(key))
        return;
    auto& queue = m_queue[static_cast<size_t>(key)];
    // Pending states are dropped; the single up overwrites the key's state at the next update.
    queue.clear();
    queue.push_back(STATE_UP);
    m_driven[static_cast<size_t>(key)] = false;
}

} // namespace velnora
