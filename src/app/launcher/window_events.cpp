/*
 * Translates one host event into engine calls and decides whether the main window should close.
 * Window buttons go to the engine's windowButtonEvent first, and the window acts only when that
 * call returns false. Touch events go to the touch state with the engine's current time, and every
 * other event, mouse movement included, goes to the input handler.
 */
#include "app/launcher/window_events.h"

#include "engine/velnora.h"
#include "host/host_window.h"

namespace velnora {

namespace {

// The numbers passed to windowButtonEvent for each window button.
enum WINDOW_BUTTON : int32_t { BUTTON_CLOSE = 0, BUTTON_MAXIMISE = 1, BUTTON_MINIMISE = 2 };

} // namespace

bool routeWindowEvent(CVelnora& engine, host::IHostWindow& window, const host::CHostEvent& event)
{
    using host::EVENT;
    switch (event.type) {
    case EVENT::WINDOW_CLOSE:
        // Close only when the engine leaves the button unhandled; a handled close returns false
        // and the window stays.
        return !engine.windowButtonEvent(BUTTON_CLOSE);
    case EVENT::WINDOW_MAXIMISE:
        // A maximised window is the full screen unless the game asks otherwise.
        if (!engine.windowButtonEvent(BUTTON_MAXIMISE) && engine.variables().getInt("s.enablemaximizedwindow") == 0)
            window.setFullscreen(!window.isFullscreen());
        return false;
    case EVENT::WINDOW_MINIMISE:
        if (!engine.windowButtonEvent(BUTTON_MINIMISE))
            window.minimise();
        return false;
    case EVENT::MOUSE_MOVE:
        // onMouseMove runs before input sees the move.
        engine.onMouseMove();
        engine.input().handleEvent(event);
        return false;
    case EVENT::TOUCH_DOWN:
    case EVENT::TOUCH_MOVE:
    case EVENT::TOUCH_UP:
        // Touches carry the engine's clock, not a time from the event.
        engine.touch().handleEvent(event, engine.now());
        return false;
    default:
        engine.input().handleEvent(event);
        return false;
    }
}

} // namespace velnora
