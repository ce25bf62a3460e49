#pragma once
// Touch points turned into gestures: taps with one, two or three fingers, a
// hold, and flicks in four directions. Positions are client pixels.
#include <cstdint>
#include <map>

#include "host/host_event.h"

namespace velnora {

class CMultiTouchBase {
public:
    struct CTouchPoint {
        int32_t x = -1;
        int32_t y = -1;
    };
    // Only what the gestures need: the first and last positions and how far
    // the finger ever strayed from the first.
    struct CTouch {
        CTouchPoint first;
        CTouchPoint last;
        int32_t strayX = 0;
        int32_t strayY = 0;
        uint32_t start = 0;
    };
    enum FLICK : int32_t { FLICK_UP, FLICK_RIGHT, FLICK_DOWN, FLICK_LEFT };

    static constexpr uint32_t GESTURE_JOIN_MS = 500; // later fingers join the gesture within this
    static constexpr uint32_t HOLD_MS = 1000;
    static constexpr int32_t HOLD_SLOP = 10;
    static constexpr uint32_t FLICK_MS = 500;
    static constexpr int32_t DEFAULT_FLICK_SENSITIVITY = 40;

    virtual ~CMultiTouchBase() = default;

    void touchDownAt(int64_t id, CTouchPoint point, uint32_t now);
    void touchMoveAt(int64_t id, CTouchPoint point);
    void touchUpAt(int64_t id, CTouchPoint point, uint32_t now);
    // Tests the hold gesture.
    virtual void update(uint32_t now);
    // Forgets every touch without any gesture.
    void resetTouches();

    bool isTouching() const { return !m_touches.empty(); }
    const std::map<int64_t, CTouch>& touches() const { return m_touches; }
    int32_t fingers() const { return m_fingers; }
    CTouchPoint gesturePosition() const { return m_gesture; }

    void setMaxTouches(int32_t count) { m_maxTouches = count; } // -1: no limit
    int32_t getMaxTouches() const { return m_maxTouches; }
    void setHoldEnabled(bool on) { m_holdEnabled = on; }
    bool isHoldEnabled() const { return m_holdEnabled; }
    void setFlickSensitivity(int32_t pixels) { m_flickSensitivity = pixels; } // negative: no flicks
    int32_t getFlickSensitivity() const { return m_flickSensitivity; }

protected:
    virtual void touchDown(int32_t fingers) { }
    virtual void touchMove(CTouchPoint point) { }
    virtual void touchUp(int32_t fingers) { }
    virtual void touchHold() { }
    virtual void touchFlick(FLICK direction) { }

private:
    void testFlick(const CTouch& touch, uint32_t now);

    std::map<int64_t, CTouch> m_touches;
    int32_t m_fingers = 0;
    CTouchPoint m_gesture;
    uint32_t m_lastDown = 0;
    bool m_consumed = false;
    int32_t m_maxTouches = -1;
    bool m_holdEnabled = false;
    int32_t m_flickSensitivity = DEFAULT_FLICK_SENSITIVITY;
};

// Takes the host platform's touch events.
class CMultiTouch : public CMultiTouchBase {
public:
    // True when the event was a touch event.
    bool handleEvent(const host::CHostEvent& event, uint32_t now);
};

} // namespace velnora
