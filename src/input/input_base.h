#pragma once
// The per-frame state machine of the 320 key codes: edges, repeat, and keys
// the engine drives through queued states (touch, Lua, scripted clicks).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "host/key_codes.h"

namespace velnora {

class CInputBase {
public:
    enum STATE : int32_t {
        STATE_UP = 0,
        STATE_PRESSED = 1, // went down this frame
        STATE_HELD = 2,
        STATE_REPEATING = 3, // held longer than the repeat delay
        STATE_RELEASED = 4, // went up this frame
    };

    template <class T> struct TMousePoint {
        T x;
        T y;
        bool operator==(const TMousePoint&) const = default;
    };

    static constexpr int32_t DEFAULT_REPEAT_DELAY = 500;

    CInputBase() = default;
    virtual ~CInputBase() = default;
    CInputBase(const CInputBase&) = delete;
    CInputBase& operator=(const CInputBase&) = delete;

    // Takes the next queued state of every engine-driven key.
    virtual void update(uint32_t now);
    virtual void resetAll();
    virtual bool isPushed(int32_t key); // pressed or repeating
    virtual bool isDown(int32_t key);
    virtual bool isPressed(int32_t key);
    virtual bool isReleased(int32_t key);
    // The release edge while the engine drives the key, else the press edge.
    virtual bool isDecided(int32_t key);
    // Logical position against a rectangle, every edge inclusive.
    virtual bool isMouseIn(float left, float top, float right, float bottom);
    virtual bool isMouseInClient();
    virtual TMousePoint<float> getMousePos();
    virtual TMousePoint<int32_t> getWindowMousePos();
    virtual int32_t getRepeatDelay() const { return m_repeatDelay; }
    virtual float getMouseScale() const { return m_mouseScale; }
    virtual float getMouseOffsetX() const { return m_mouseOffsetX; }
    virtual float getMouseOffsetY() const { return m_mouseOffsetY; }
    virtual void setRepeatDelay(int32_t milliseconds) { m_repeatDelay = milliseconds; }
    virtual void setMouseScale(float scale);
    virtual void setMouseOffset(float x, float y);
    virtual void setKey(int32_t key, bool down);
    virtual void clickKey(int32_t key);
    virtual void releaseKey(int32_t key);
    // Moves the cursor to a logical position.
    virtual void setWindowMousePos(float x, float y);

    // The wheel moved one notch: sets 136 or 137 until a query reads it.
    void setWheel(bool up);
    // Places the pointer at a window position without the system cursor (touch).
    void setPointerWindowPos(int32_t x, int32_t y);
    // Whether any key is down, changed this frame or has queued states:
    // held keys start repeating with time.
    bool isAnyKeyActive() const;
    int32_t getState(int32_t key) const { return isKeyCode(key) ? m_state[static_cast<size_t>(key)] : STATE_UP; }
    bool hasQueuedStates(int32_t key) const;

protected:
    // Platform hooks: whether the game window has the focus, and reading the
    // cursor into the window position (called once a frame, on first use).
    virtual bool isForeground() const { return true; }
    virtual void readMouse() { }
    // The pointer was placed by touch rather than by the cursor.
    virtual void pointerPlaced() { }

    // Runs the physical rule on one key: `down` is its level now.
    void applyLevel(int32_t key, bool down, uint32_t now);
    bool isDriven(int32_t key) const;
    void setWindowMouse(TMousePoint<int32_t> window);

private:
    bool query(int32_t key, int32_t& state);
    void ensureMouse();

    int32_t m_repeatDelay = DEFAULT_REPEAT_DELAY;
    float m_mouseScale = 1.0f;
    float m_mouseOffsetX = 0.0f;
    float m_mouseOffsetY = 0.0f;
    std::array<int32_t, KEY_CODE_COUNT> m_state {};
    std::array<uint32_t, KEY_CODE_COUNT> m_pressTime {};
    std::array<bool, KEY_KEYBOARD_COUNT> m_driven {};
    TMousePoint<float> m_mouse { -1.0f, -1.0f };
    TMousePoint<int32_t> m_windowMouse { -1, -1 };
    std::array<std::deque<int32_t>, KEY_KEYBOARD_COUNT> m_queue;
    bool m_mouseRead = false;
};

} // namespace velnora
