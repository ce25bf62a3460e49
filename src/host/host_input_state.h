#pragma once
// [X] keyboard  [X] mouse buttons and cursor  [X] one game controller
// [X] press-and-release within one frame is seen  [ ] wheel (an event for the input)
// [ ] touch (events for the touch state)
//
// The input levels a platform keeps up to date from its events. Both host
// platforms feed one of these, so the engine reads SDL and scripted input the
// same way.
#include <algorithm>
#include <array>
#include <optional>

#include "host/host_event.h"
#include "host/input_source.h"

namespace velnora::host {

class CHostInputState : public IInputSource {
public:
    // Applies one event; events that are not input levels are ignored.
    void apply(const CHostEvent& event)
    {
        switch (event.type) {
        case EVENT::KEY_DOWN:
        case EVENT::KEY_UP:
            setKey(event.code, event.type == EVENT::KEY_DOWN);
            break;
        case EVENT::MOUSE_BUTTON_DOWN:
        case EVENT::MOUSE_BUTTON_UP:
            placeCursor(event.x, event.y);
            setKey(event.code, event.type == EVENT::MOUSE_BUTTON_DOWN);
            break;
        case EVENT::MOUSE_MOVE:
            placeCursor(event.x, event.y);
            break;
        case EVENT::MOUSE_LEAVE:
            m_cursor.inClient = false;
            break;
        case EVENT::WINDOW_RESIZED:
            m_clientWidth = event.x;
            m_clientHeight = event.y;
            placeCursor(m_cursor.x, m_cursor.y);
            break;
        case EVENT::FOCUS_GAINED:
        case EVENT::FOCUS_LOST:
            m_foreground = event.type == EVENT::FOCUS_GAINED;
            break;
        default:
            applyController(event);
            break;
        }
    }

    void setClientSize(int32_t width, int32_t height) { apply({ EVENT::WINDOW_RESIZED, 0, width, height }); }

    bool isForeground() const override { return m_foreground; }
    // Shift, Ctrl and Alt also read as down while either side's key is.
    bool isKeyDown(int32_t key) const override
    {
        switch (key) {
        case KEY_SHIFT:
            return level(KEY_SHIFT) || level(KEY_LSHIFT) || level(KEY_RSHIFT);
        case KEY_CONTROL:
            return level(KEY_CONTROL) || level(KEY_LCONTROL) || level(KEY_RCONTROL);
        case KEY_MENU:
            return level(KEY_MENU) || level(KEY_LMENU) || level(KEY_RMENU);
        default:
            return level(key);
        }
    }
    CCursor cursor() const override { return m_cursor; }
    bool areMouseButtonsSwapped() const override { return false; }
    const CControllerState* controller() const override { return m_controller ? &*m_controller : nullptr; }
    void moveCursor(int32_t x, int32_t y) override { placeCursor(x, y); }
    void acknowledge() override
    {
        m_latched.fill(false);
        if (m_controller)
            m_controller->buttons = m_buttonsDown;
    }

private:
    bool level(int32_t key) const { return key >= 0 && key < KEY_KEYBOARD_COUNT && (m_down[key] || m_latched[key]); }

    void setKey(int32_t key, bool down)
    {
        if (key < 0 || key >= KEY_KEYBOARD_COUNT)
            return;
        m_down[key] = down;
        m_latched[key] = m_latched[key] || down;
    }

    void placeCursor(int32_t x, int32_t y)
    {
        m_cursor.x = x;
        m_cursor.y = y;
        m_cursor.inClient = x >= 0 && y >= 0 && x < m_clientWidth && y < m_clientHeight;
    }

    void applyController(const CHostEvent& event)
    {
        if (event.type == EVENT::CONTROLLER_ADDED) {
            m_controller.emplace();
            m_buttonsDown.fill(false);
            return;
        }
        if (event.type == EVENT::CONTROLLER_REMOVED) {
            m_controller.reset();
            return;
        }
        if (!m_controller)
            return;
        const int32_t code = event.code;
        switch (event.type) {
        case EVENT::CONTROLLER_BUTTON_DOWN:
        case EVENT::CONTROLLER_BUTTON_UP:
            if (code >= 0 && code < CONTROLLER_BUTTONS) {
                const bool down = event.type == EVENT::CONTROLLER_BUTTON_DOWN;
                m_buttonsDown[code] = down;
                // a released button stays visible until the input has read it
                m_controller->buttons[code] = down || m_controller->buttons[code];
            }
            break;
        case EVENT::CONTROLLER_AXIS:
            if (code >= 0 && code < AXIS_COUNT)
                m_controller->axes[code] = std::clamp(event.value, -AXIS_RANGE, AXIS_RANGE);
            break;
        case EVENT::CONTROLLER_HAT:
            if (code >= 0 && code < CONTROLLER_HATS)
                m_controller->hats[code] = event.value >= 0 && event.value < 36000 ? event.value : HAT_CENTRED;
            break;
        default:
            break;
        }
    }

    std::array<bool, KEY_KEYBOARD_COUNT> m_down {};
    std::array<bool, KEY_KEYBOARD_COUNT> m_latched {};
    std::array<bool, CONTROLLER_BUTTONS> m_buttonsDown {};
    std::optional<CControllerState> m_controller;
    CCursor m_cursor;
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    bool m_foreground = true;
};

} // namespace velnora::host
