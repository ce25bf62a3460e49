#pragma once
// The input state filled from a host platform: keyboard and mouse levels, the
// cursor, the first game controller, and the wheel.
#include <optional>

#include "input/input_base.h"
#include "host/host_event.h"
#include "host/input_source.h"

namespace velnora {

class CMultiTouchBase;

class CInput : public CInputBase {
public:
    // `source` must outlive the input.
    explicit CInput(host::IInputSource& source);

    void update(uint32_t now) override;
    // Also forgets presses the source still holds for the next update, so a
    // key that closed a dialog does not act again afterwards.
    void resetAll() override;
    bool isMouseInClient() override;
    void setWindowMousePos(float x, float y) override;

    // While one of its fingers is down, the touch state owns the left button.
    void attachTouch(const CMultiTouchBase* touch) { m_touch = touch; }
    // Takes the window events the state needs (the wheel); true when used.
    bool handleEvent(const host::CHostEvent& event);
    // Some key was driven by the engine or by touch in the last update.
    bool wasInjectedThisFrame() const { return m_injected; }

protected:
    bool isForeground() const override { return m_source.isForeground(); }
    void readMouse() override;
    void pointerPlaced() override { m_cursorAtPlacement = m_source.cursor(); }

private:
    host::IInputSource& m_source;
    const CMultiTouchBase* m_touch = nullptr;
    // The cursor when touch placed the pointer: until the cursor moves away
    // from it, the pointer stays where the finger put it.
    std::optional<host::CCursor> m_cursorAtPlacement;
    bool m_inClient = false; // read with the position
    bool m_injected = false;
};

} // namespace velnora
