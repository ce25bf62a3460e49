#pragma once
// The SDL side of CSdlWindow, shared by its files (window, events, output).
#include <SDL.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/host_input_state.h"
#include "platform/sdl/sdl_window.h"

namespace velnora::sdl {

// The input levels of CHostInputState, with cursor moves that warp the
// system cursor.
class CSdlInput : public host::IInputSource {
public:
    explicit CSdlInput(CSdlWindow::CState& window) : m_window(window) { }
    bool isForeground() const override { return levels.isForeground(); }
    bool isKeyDown(int32_t key) const override { return levels.isKeyDown(key); }
    host::CCursor cursor() const override { return levels.cursor(); }
    bool areMouseButtonsSwapped() const override { return false; }
    const host::CControllerState* controller() const override { return levels.controller(); }
    void moveCursor(int32_t x, int32_t y) override;
    void acknowledge() override { levels.acknowledge(); }

    host::CHostInputState levels;

private:
    CSdlWindow::CState& m_window;
};

class CGlSurface : public host::IGlSurface {
public:
    bool makeCurrent() override { return SDL_GL_MakeCurrent(window, context) != 0; }
    void swapBuffers() override { SDL_GL_SwapWindow(window); }
    int32_t drawableWidth() const override;
    int32_t drawableHeight() const override;
    void* procAddress(const char* name) override { return SDL_GL_GetProcAddress(name); }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

struct CSdlWindow::CState {
    CState() : input(*this) { }

    // sdl_events.cpp
    void translate(const SDL_Event& event);
    void post(host::CHostEvent event);
    void windowEvent(const SDL_WindowEvent& event);
    // Events after which the window must be painted again.
    void noteRepaint(const SDL_WindowEvent& event);
    void controllerEvent(const SDL_Event& event);
    void openFirstController();
    bool mapPoint(float x, float y, int32_t& outX, int32_t& outY) const;

    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    SDL_Texture* marginTexture = nullptr; // tiled into the margins; none: black
    int32_t marginWidth = 0;
    int32_t marginHeight = 0;
    std::vector<uint8_t> lastPicture; // what the last present showed, for read-back
    host::CPictureView lastView;
    host::CRect lastTarget;
    bool outputStale = true; // the window's contents may differ from the last picture
    uint64_t picturesShown = 0;
    CGlSurface gl;
    bool vsync = false;

    CSdlInput input;
    std::deque<host::CHostEvent> queue;
    host::CEngineView view;
    SDL_GameController* controller = nullptr;
    SDL_JoystickID controllerId = -1;
    int32_t triggerLeft = 0;
    int32_t triggerRight = 0;
    uint32_t dpadBits = 0;

    bool fullscreen = false;
    bool cursorVisible = true;
    int32_t ownMinimise = 0; // minimise events we caused, not requests
    int32_t ownMaximise = 0;
    std::function<void()> blockedLoopHook;
    bool inHook = false;
    bool pumping = false;
};

} // namespace velnora::sdl
