// CSdlWindow's events: SDL events become host events, in order, and update
// the input levels as they are taken from SDL.
#include <algorithm>
#include <cstdint>
#include <cmath>

#include "host/key_codes.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/sdl_window_state.h"

namespace velnora::sdl {

namespace {

using host::CHostEvent;
using host::EVENT;

// The layout a DirectInput driver gives an XInput pad, which is what game
// scripts were written against: A, B, X, Y, LB, RB, Back, Start, the stick
// presses, then Guide and the rest.
int32_t controllerButton(int32_t button)
{
    // Maps SDL's controller buttons onto the numbered layout above. The four D-pad directions
    // would fall to the default and give -1, but controllerEvent sends them through dpadBit first,
    // so they never get here.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return 0;
    case SDL_CONTROLLER_BUTTON_B:
        return 1;
    case SDL_CONTROLLER_BUTTON_X:
        return 2;
    case SDL_CONTROLLER_BUTTON_Y:
        return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return 5;
    case SDL_CONTROLLER_BUTTON_BACK:
        return 6;
    case SDL_CONTROLLER_BUTTON_START:
        return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return 9;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return 10;
    // Every button from MISC1 to the end of SDL's list is numbered on from 11 in SDL's order:
    // MISC1 gives 11 and the next one 12. Anything outside that range gives -1 and is dropped.
    default:
        // misc, paddles, touchpad press
        return button >= SDL_CONTROLLER_BUTTON_MISC1 && button < SDL_CONTROLLER_BUTTON_MAX
            ? 11 + (button - SDL_CONTROLLER_BUTTON_MISC1)
            : -1;
    }
}

// One bit per direction, so opposite directions can be held at the same time; dpadBits keeps the
// held set from one event to the next.
constexpr uint32_t DPAD_UP = 1;
constexpr uint32_t DPAD_RIGHT = 2;
constexpr uint32_t DPAD_DOWN = 4;
constexpr uint32_t DPAD_LEFT = 8;

uint32_t dpadBit(int32_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return DPAD_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return DPAD_LEFT;
    default:
        return 0;
    }
}

// The pad as a point-of-view hat: hundredths of a degree clockwise from up.
int32_t hatAngle(uint32_t bits)
{
    // Each axis is -1, 0 or 1; opposite directions held together cancel, so up plus down gives dy
    // 0.
    const int32_t dx = ((bits & DPAD_RIGHT) ? 1 : 0) - ((bits & DPAD_LEFT) ? 1 : 0);
    const int32_t dy = ((bits & DPAD_DOWN) ? 1 : 0) - ((bits & DPAD_UP) ? 1 : 0);
    static constexpr int32_t ANGLES[3][3] = {
        { 31500, 0, 4500 }, // up-left, up, up-right
        { 27000, host::HAT_CENTRED, 9000 },
        { 22500, 18000, 13500 },
    };
    // Rows by dy, columns by dx: up and right held (bits 1|2) give dx 1 and dy -1, so
    // ANGLES[0][2], which is 4500; nothing held gives the centred value.
    return ANGLES[dy + 1][dx + 1];
}

int32_t scaleAxis(int32_t value)
{
    // SDL axis values run from -32768 to 32767: 32767 gives exactly AXIS_RANGE and 0 gives 0,
    // while the clamp keeps -32768, one step larger in size than 32767, inside the range.
    return std::clamp(value * host::AXIS_RANGE / 32767, -host::AXIS_RANGE, host::AXIS_RANGE);
}

} // namespace

bool CSdlWindow::pollEvent(host::CHostEvent& event)
{
    // Pumps SDL only when nothing is left from an earlier pump. The loop stops as soon as one SDL
    // event has queued something, and SDL events that queue nothing, such as another window's or
    // an unmapped key, are used up on the way.
    if (m->queue.empty()) {
        m->pumping = true;
        SDL_Event sdlEvent;
        while (m->queue.empty() && SDL_PollEvent(&sdlEvent))
            m->translate(sdlEvent);
        m->pumping = false;
    }
    if (m->queue.empty())
        return false;
    event = std::move(m->queue.front());
    m->queue.pop_front();
    return true;
}

bool CSdlWindow::waitForEvent(uint32_t milliseconds)
{
    if (!m->queue.empty())
        return true;
    // SDL would wait for a controller by polling every millisecond
    if (SDL_NumJoysticks() > 0)
        return false;
    // With a null event SDL waits but leaves the event in its own queue for the next pollEvent.
    // The clamp keeps the cast to int positive: 4294967295 ms becomes 2147483647, not a negative
    // timeout. True comes back after a timeout too, so it only means that a wait took place.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
    return true;
}

void CSdlWindow::CState::post(host::CHostEvent event)
{
    // Levels are applied as each event is queued, not when it is handed out, so they run ahead of
    // the events the caller has taken so far.
    input.levels.apply(event);
    queue.push_back(std::move(event));
}

bool CSdlWindow::CState::mapPoint(float x, float y, int32_t& outX, int32_t& outY) const
{
    // floor rounds toward minus infinity, so a point just left of or above the view maps to -1,
    // not 0: with scaleX 0.5 and offsetX -10, x 19 gives -0.5 and so -1.
    outX = static_cast<int32_t>(std::floor(x * view.scaleX + view.offsetX));
    outY = static_cast<int32_t>(std::floor(y * view.scaleY + view.offsetY));
    return false;
}

void CSdlWindow::CState::translate(const SDL_Event& event)
{
    int32_t x = 0;
    int32_t y = 0;
    switch (event.type) {
    case SDL_QUIT: // a signal or the session ending: as the close button
        post(CHostEvent::simple(EVENT::WINDOW_CLOSE));
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID == windowId)
            windowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.windowID == windowId || event.key.windowID == 0) {
            const int32_t code = keyCodeFromSdl(event.key.keysym.scancode, event.key.keysym.sym);
            if (code != 0) {
                CHostEvent key = CHostEvent::key(event.type == SDL_KEYDOWN, code);
                // value marks a key repeat: 1 for SDL's auto-repeat, 0 for a first press or a
                // release.
                key.value = event.key.repeat != 0 ? 1 : 0;
                post(std::move(key));
            }
        }
        break;
    case SDL_MOUSEMOTION:
        // Mouse events that SDL makes from touches carry SDL_TOUCH_MOUSEID and are skipped, since
        // the finger events below already report those touches.
        if (event.motion.which != SDL_TOUCH_MOUSEID && event.motion.windowID == windowId) {
            mapPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
            post(CHostEvent::mouseMove(x, y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.windowID == windowId) {
            const int32_t button = mouseButtonFromSdl(event.button.button);
            mapPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
            if (button != 0)
                post(CHostEvent::mouseButton(event.type == SDL_MOUSEBUTTONDOWN, button, x, y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID && event.wheel.y != 0) {
            // A flipped wheel reports reversed values, so negating them gives the physical
            // direction.
            const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            post(CHostEvent::wheel(notches));
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (event.tfinger.windowID != 0 && event.tfinger.windowID != windowId)
            break;
        // Finger positions come as fractions 0 to 1 of the window; times the window size they
        // become desktop units for mapPoint, so x 0.5 in an 800-wide window is 400.
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        mapPoint(event.tfinger.x * static_cast<float>(w), event.tfinger.y * static_cast<float>(h), x, y);
        const EVENT type = event.type == SDL_FINGERDOWN ? EVENT::TOUCH_DOWN
            : event.type == SDL_FINGERUP                ? EVENT::TOUCH_UP
                                                        : EVENT::TOUCH_MOVE;
        post(CHostEvent::touch(type, static_cast<int64_t>(event.tfinger.fingerId), x, y));
        break;
    }
    case SDL_TEXTINPUT:
        post(CHostEvent::textInput(event.text.text));
        break;
    case SDL_TEXTEDITING:
        post(CHostEvent::textEditing(event.edit.text, event.edit.start, event.edit.length));
        break;
    case SDL_TEXTEDITING_EXT:
        // SDL allocates the text of this event and the receiver frees it with SDL_free; a null
        // text becomes an empty string, and the buffer is freed once the host event has been built
        // from it.
        post(CHostEvent::textEditing(
            event.editExt.text ? event.editExt.text : "", event.editExt.start, event.editExt.length));
        SDL_free(event.editExt.text);
        break;
    default:
        // Every other type, controller events included, goes to controllerEvent, which ignores any
        // it does not handle.
        controllerEvent(event);
        break;
    }
}

// Sets outputStale for any window event except those listed, which change focus, pointer or
// position but not what the window shows.
void CSdlWindow::CState::noteRepaint(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_TAKE_FOCUS:
    case SDL_WINDOWEVENT_HIT_TEST:
    case SDL_WINDOWEVENT_CLOSE:
    case SDL_WINDOWEVENT_MOVED:
        break;
    default:
        // shown, exposed, resized, restored, maximised, another display...
        outputStale = true;
        break;
    }
}

void CSdlWindow::CState::windowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        post(CHostEvent::simple(EVENT::WINDOW_CLOSE));
        break;
    // Each count in ownMinimise absorbs one MINIMIZED event without reporting it; only at 0 is the
    // minimise posted to the engine.
    case SDL_WINDOWEVENT_MINIMIZED:
        // the window manager has minimised already; the engine may take it back
        if (ownMinimise > 0)
            --ownMinimise;
        else
            post(CHostEvent::simple(EVENT::WINDOW_MINIMISE));
        break;
    // Likewise for ownMaximise; a maximise with no count left is still not posted while fullscreen
    // is set.
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (ownMaximise > 0)
            --ownMaximise;
        else if (!fullscreen)
            post(CHostEvent::simple(EVENT::WINDOW_MAXIMISE));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        post(CHostEvent::simple(EVENT::WINDOW_RESTORED));
        break;
    // This and EXPOSED are queued directly, not through post, so the input levels never see them.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // the client size in desktop units; the engine's view follows when the
        // window rules set it again
        queue.push_back({ EVENT::WINDOW_RESIZED, 0, event.data1, event.data2 });
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        queue.push_back({ EVENT::WINDOW_EXPOSED });
        break;
    case SDL_WINDOWEVENT_LEAVE:
        post(CHostEvent::simple(EVENT::MOUSE_LEAVE));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        post(CHostEvent::simple(EVENT::FOCUS_GAINED));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        post(CHostEvent::simple(EVENT::FOCUS_LOST));
        break;
    default:
        break;
    }
}

// Only one controller is open at a time: this opens the first joystick index SDL knows as a game
// controller, skips any that fail to open, and does nothing while one is already open.
void CSdlWindow::CState::openFirstController()
{
    if (controller)
        return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i))
            continue;
        controller = SDL_GameControllerOpen(i);
        if (!controller)
            continue;
        // Later controller events name their device by joystick instance id, so that id is kept,
        // not the index i.
        controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // Trigger and D-pad state start from rest, so nothing carries over from a pad removed
        // earlier.
        triggerLeft = triggerRight = 0;
        dpadBits = 0;
        post(CHostEvent::simple(EVENT::CONTROLLER_ADDED));
        return;
    }
}

void CSdlWindow::CState::controllerEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        openFirstController();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Removal of any other device is ignored. After this one is closed, the next connected
        // controller, if any, is opened, so its CONTROLLER_ADDED follows this CONTROLLER_REMOVED.
        if (controller && event.cdevice.which == controllerId) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
            controllerId = -1;
            post(CHostEvent::simple(EVENT::CONTROLLER_REMOVED));
            openFirstController();
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (!controller || event.cbutton.which != controllerId)
            break;
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        // A D-pad change is sent as the whole hat, built from all directions held now, not as a
        // button press.
        if (const uint32_t bit = dpadBit(event.cbutton.button)) {
            dpadBits = down ? (dpadBits | bit) : (dpadBits & ~bit);
            post(CHostEvent::controllerHat(0, hatAngle(dpadBits)));
        } else if (const int32_t button = controllerButton(event.cbutton.button); button >= 0) {
            post(CHostEvent::controllerButton(down, button));
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (!controller || event.caxis.which != controllerId)
            break;
        const int32_t value = event.caxis.value;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            post(CHostEvent::controllerAxis(host::AXIS_X, scaleAxis(value)));
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            post(CHostEvent::controllerAxis(host::AXIS_Y, scaleAxis(value)));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            post(CHostEvent::controllerAxis(host::AXIS_RX, scaleAxis(value)));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            post(CHostEvent::controllerAxis(host::AXIS_RY, scaleAxis(value)));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // both triggers share the Z axis: left pushes it up, right down
            (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? triggerLeft : triggerRight) = value;
            post(CHostEvent::controllerAxis(host::AXIS_Z, scaleAxis(triggerLeft - triggerRight)));
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace velnora::sdl
