/*
 * Creates and runs the SDL main window. open() turns the request into window flags, then makes
 * either an OpenGL 3.3 core context or a renderer for software pictures, and registers an event
 * watch. The destructor undoes each of these steps. Most methods pass straight through to SDL on
 * the window kept in the shared CState `m`. Fullscreen switches and client rectangle changes set
 * outputStale, so the next present redraws even an unchanged picture. The watch can run the
 * blocked-loop hook during a live resize, but only while this window's own pump is running.
 */
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/sdl_window_state.h"

namespace velnora::sdl {

namespace {

// Live resizes and moves on systems that hold the event loop deliver their
// window events here, on the thread that pumps events.
int watchEvents(void* data, SDL_Event* event)
{
    // `data` is the CState registered in open(); the destructor removes the watch before that
    // state is freed.
    auto* state = static_cast<CSdlWindow::CState*>(data);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != state->windowId)
        return 0;
    // before the hook below presents
    state->noteRepaint(event->window);
    switch (event->window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_EXPOSED:
        // only while our own pump runs: never beside a frame in progress
        if (state->pumping && !state->inHook && state->blockedLoopHook) {
            state->inHook = true;
            state->blockedLoopHook();
            state->inHook = false;
        }
        break;
    default:
        break;
    }
    return 0;
}

// Software pictures are shown by SDL's software renderer on the window
// surface: an accelerated renderer (or SDL's texture framebuffer behind the
// surface) would load an OpenGL driver, which costs far more memory than the
// picture itself. A render driver the user names still wins.
bool createPresenter(CSdlWindow::CState& state, bool vsync)
{
    // An unset or empty render-driver hint selects the software renderer; any named driver asks
    // for an accelerated one, so SDL uses the driver the user chose.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool software = !named || !*named;
    const uint32_t flags
        = (software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED) | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    state.renderer = SDL_CreateRenderer(state.window, -1, flags);
    // If the requested renderer (a named driver, or vsync) cannot be made, a plain software
    // renderer without vsync is tried before giving up.
    if (!state.renderer)
        state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
    if (!state.renderer)
        return true;
    SDL_RendererInfo info {};
    // Vsync is read back from the renderer that was actually made rather than taken from the
    // request, so hasVsync reports what the driver gave.
    if (SDL_GetRendererInfo(state.renderer, &info) == 0)
        state.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // The new window is cleared to black and presented once, so nothing undefined shows before the
    // first picture arrives.
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderPresent(state.renderer);
    return false;
}

bool createGlContext(CSdlWindow::CState& state, bool vsync)
{
    // The surface needs the window for its drawable-size queries; it is set even if context
    // creation then fails.
    state.gl.window = state.window;
    state.gl.context = SDL_GL_CreateContext(state.window);
    if (!state.gl.context)
        return true;
    // adaptive vsync first, then plain vsync
    if (vsync && SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    // True only when vsync was requested and the driver kept a nonzero interval. For example, a
    // request that ends with interval 0 gives false.
    state.vsync = vsync && SDL_GL_GetSwapInterval() != 0;
    return false;
}

} // namespace

// The drawable is measured in pixels, which can exceed the window size on a high-DPI display.
int32_t CGlSurface::drawableWidth() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w;
}

int32_t CGlSurface::drawableHeight() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return h;
}

void CSdlInput::moveCursor(int32_t x, int32_t y)
{
    levels.moveCursor(x, y);
    const host::CEngineView& view = m_window.view;
    // Without a window or a positive scale, only the engine-side cursor moves.
    if (!m_window.window || view.scaleX <= 0 || view.scaleY <= 0)
        return;
    // The centre of engine pixel x is mapped back to window coordinates. For example, with x = 10,
    // offsetX = 0 and scaleX = 0.5, (10 + 0.5 - 0) / 0.5 = 21, and floor gives 21.
    const float px = (static_cast<float>(x) + 0.5f - view.offsetX) / view.scaleX;
    const float py = (static_cast<float>(y) + 0.5f - view.offsetY) / view.scaleY;
    SDL_WarpMouseInWindow(m_window.window, static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
}

CSdlWindow::CSdlWindow(std::unique_ptr<CState> state)
    : m(std::move(state))
{
}

std::unique_ptr<CSdlWindow> CSdlWindow::open(
    const host::CWindowRequest& request, const CWindowOptions& options, std::string& error)
{
    // Checked before any SDL call, so a bad size fails without creating a window.
    if (request.clientWidth <= 0 || request.clientHeight <= 0) {
        error = "the window size must be positive";
        return nullptr;
    }
    auto state = std::make_unique<CState>();
    // ALLOW_HIGHDPI is why drawableWidth/Height can differ from clientWidth/Height.
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (request.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!request.framed)
        flags |= SDL_WINDOW_BORDERLESS;
    if (request.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.openGl) {
        flags |= SDL_WINDOW_OPENGL;
        // These attributes must be set before SDL_CreateWindow, because they choose the window's
        // pixel format.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    state->window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        request.clientWidth, request.clientHeight, flags);
    if (!state->window) {
        error = SDL_GetError();
        return nullptr;
    }
    state->windowId = SDL_GetWindowID(state->window);
    state->fullscreen = request.fullscreen;
    // Both helpers return true on failure; the window is then destroyed and `error` holds SDL's
    // reason.
    const bool failed
        = options.openGl ? createGlContext(*state, options.vsync) : createPresenter(*state, options.vsync);
    if (failed) {
        error = SDL_GetError();
        SDL_DestroyWindow(state->window);
        return nullptr;
    }
    // text input is off until a text field asks for it, so keys reach the game
    SDL_StopTextInput();
    state->view = { request.clientWidth, request.clientHeight };
    state->input.levels.setClientSize(request.clientWidth, request.clientHeight);
    // The raw pointer stays valid after `state` moves into the window object, because the heap
    // object itself does not move.
    SDL_AddEventWatch(watchEvents, state.get());
    std::unique_ptr<CSdlWindow> window(new CSdlWindow(std::move(state)));
    // Runs only after the state is owned by the window, so the destructor also closes the
    // controller.
    window->m->openFirstController();
    return window;
}

CSdlWindow::~CSdlWindow()
{
    // Removed first so the watch cannot see a state that is partly torn down; the window itself is
    // destroyed last, after its textures, renderer and context.
    SDL_DelEventWatch(watchEvents, m.get());
    if (m->controller)
        SDL_GameControllerClose(m->controller);
    if (m->texture)
        SDL_DestroyTexture(m->texture);
    if (m->marginTexture)
        SDL_DestroyTexture(m->marginTexture);
    if (m->renderer)
        SDL_DestroyRenderer(m->renderer);
    if (m->gl.context)
        SDL_GL_DeleteContext(m->gl.context);
    SDL_DestroyWindow(m->window);
}

host::IInputSource& CSdlWindow::input()
{
    return m->input;
}

void CSdlWindow::setTitle(std::string_view utf8)
{
    SDL_SetWindowTitle(m->window, std::string(utf8).c_str());
}

void CSdlWindow::setCursorVisible(bool visible)
{
    m->cursorVisible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool CSdlWindow::isCursorVisible() const
{
    return m->cursorVisible;
}

int32_t CSdlWindow::clientWidth() const
{
    return m->view.width;
}

int32_t CSdlWindow::clientHeight() const
{
    return m->view.height;
}

void CSdlWindow::setFullscreen(bool on)
{
    // Compares against the recorded flag, not SDL's window flags.
    if (on == isFullscreen())
        return;
    if (isMinimised())
        restore();
    // desktop fullscreen covers the display the window is on
    if (SDL_SetWindowFullscreen(m->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        m->fullscreen = on;
    m->outputStale = true;
}

bool CSdlWindow::isFullscreen() const
{
    return m->fullscreen;
}

void CSdlWindow::minimise()
{
    if (isMinimised())
        return;
    // Counts only the minimises requested through this method.
    ++m->ownMinimise;
    SDL_MinimizeWindow(m->window);
}

void CSdlWindow::restore()
{
    SDL_RestoreWindow(m->window);
}

bool CSdlWindow::isMinimised() const
{
    return (SDL_GetWindowFlags(m->window) & SDL_WINDOW_MINIMIZED) != 0;
}

void CSdlWindow::requestClose()
{
    // Goes through the window's own event queue, like a close-button press, so it arrives as an
    // ordinary WINDOW_CLOSE event.
    m->post(host::CHostEvent::simple(host::EVENT::WINDOW_CLOSE));
}

void CSdlWindow::setTextInput(bool on)
{
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

host::MESSAGE_RESULT CSdlWindow::messageBox(
    std::string_view caption, std::string_view text, host::MESSAGE_BUTTONS buttons, host::MESSAGE_ICON icon)
{
    using host::MESSAGE_BUTTONS;
    using host::MESSAGE_RESULT;
    std::vector<SDL_MessageBoxButtonData> choices;
    switch (buttons) {
    case MESSAGE_BUTTONS::OK:
        // A single button serves both Return and Escape.
        choices = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
            static_cast<int>(MESSAGE_RESULT::OK), "OK" } };
        break;
    case MESSAGE_BUTTONS::OK_CANCEL:
        choices = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MESSAGE_RESULT::OK), "OK" },
            { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MESSAGE_RESULT::CANCEL), "Cancel" } };
        break;
    case MESSAGE_BUTTONS::YES_NO:
        choices = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MESSAGE_RESULT::YES), "Yes" },
            { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MESSAGE_RESULT::NO), "No" } };
        break;
    }
    // Any other icon leaves flags at 0, so the box shows no icon.
    uint32_t flags = 0;
    if (icon == host::MESSAGE_ICON::ERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == host::MESSAGE_ICON::WARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (icon == host::MESSAGE_ICON::INFORMATION)
        flags = SDL_MESSAGEBOX_INFORMATION;
    const std::string title(caption);
    const std::string message(text);
    // Each button's id is a MESSAGE_RESULT value, so the chosen id is cast straight back to a
    // result at the end.
    const SDL_MessageBoxData data { flags, m->window, title.c_str(), message.c_str(), static_cast<int>(choices.size()),
        choices.data(), nullptr };
    int chosen = -1;
    // Closing the box without choosing a button leaves chosen at -1.
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0) {
        // no box could be shown (or it was closed): the cancelling answer
        if (buttons == MESSAGE_BUTTONS::OK)
            return MESSAGE_RESULT::OK;
        // For example, a YES_NO box that could not be shown answers NO, and OK_CANCEL answers
        // CANCEL.
        return buttons == MESSAGE_BUTTONS::YES_NO ? MESSAGE_RESULT::NO : MESSAGE_RESULT::CANCEL;
    }
    return static_cast<MESSAGE_RESULT>(chosen);
}

bool CSdlWindow::setClipboardText(std::string_view utf8)
{
    // SDL returns 0 on success, so true means failure, as elsewhere in this file.
    return SDL_SetClipboardText(std::string(utf8).c_str()) != 0;
}

std::optional<std::string> CSdlWindow::getClipboardText() const
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string copy = text;
    SDL_free(text);
    // An empty clipboard is reported the same way as no clipboard text.
    if (copy.empty())
        return std::nullopt;
    return copy;
}

bool CSdlWindow::hasTouchDevice() const
{
    return SDL_GetNumTouchDevices() > 0;
}

host::CRect CSdlWindow::desktopBounds() const
{
    SDL_Rect rect {};
    // A negative (failed) display index is clamped to the first display.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(m->window));
    // Usable bounds exclude desktop panels; if they cannot be obtained, the full display bounds
    // are used.
    if (SDL_GetDisplayUsableBounds(display, &rect) != 0)
        SDL_GetDisplayBounds(display, &rect);
    return { rect.x, rect.y, rect.w, rect.h };
}

host::CRect CSdlWindow::displayBounds() const
{
    SDL_Rect rect {};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(m->window)), &rect);
    return { rect.x, rect.y, rect.w, rect.h };
}

host::CFrameExtents CSdlWindow::frameExtents() const
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // When the system cannot report the borders, zero extents are returned.
    if (SDL_GetWindowBordersSize(m->window, &top, &left, &bottom, &right) != 0)
        return {};
    return { left, top, right, bottom };
}

host::CRect CSdlWindow::clientRect() const
{
    host::CRect rect;
    // Position and size are in window coordinates, not drawable pixels.
    SDL_GetWindowPosition(m->window, &rect.x, &rect.y);
    SDL_GetWindowSize(m->window, &rect.width, &rect.height);
    return rect;
}

void CSdlWindow::setClientRect(const host::CRect& rect)
{
    m->outputStale = true;
    // A non-positive size leaves the size unchanged and only moves the window.
    if (rect.width > 0 && rect.height > 0)
        SDL_SetWindowSize(m->window, rect.width, rect.height);
    SDL_SetWindowPosition(m->window, rect.x, rect.y);
}

void CSdlWindow::setResizable(bool on)
{
    SDL_SetWindowResizable(m->window, on ? SDL_TRUE : SDL_FALSE);
}

bool CSdlWindow::isMaximised() const
{
    return (SDL_GetWindowFlags(m->window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void CSdlWindow::unmaximise()
{
    if (isMaximised())
        SDL_RestoreWindow(m->window);
}

int32_t CSdlWindow::drawableWidth() const
{
    int w = 0;
    int h = 0;
    // A picture window measures its renderer output; an OpenGL window measures its GL drawable.
    // Both are in pixels.
    if (m->renderer)
        SDL_GetRendererOutputSize(m->renderer, &w, &h);
    else
        SDL_GL_GetDrawableSize(m->window, &w, &h);
    return w;
}

int32_t CSdlWindow::drawableHeight() const
{
    int w = 0;
    int h = 0;
    if (m->renderer)
        SDL_GetRendererOutputSize(m->renderer, &w, &h);
    else
        SDL_GL_GetDrawableSize(m->window, &w, &h);
    return h;
}

std::string CSdlWindow::presenterName() const
{
    SDL_RendererInfo info {};
    if (!m->renderer || SDL_GetRendererInfo(m->renderer, &info) != 0 || !info.name)
        return {};
    return info.name;
}

bool CSdlWindow::usesOpenGl() const
{
    return (SDL_GetWindowFlags(m->window) & SDL_WINDOW_OPENGL) != 0;
}

host::IGlSurface* CSdlWindow::glSurface()
{
    // Null for picture windows, which have no GL context.
    return m->gl.context ? &m->gl : nullptr;
}

void CSdlWindow::setEngineView(const host::CEngineView& view)
{
    // The view is also what moveCursor uses to convert engine coordinates back to window
    // coordinates.
    m->view = view;
    m->input.levels.setClientSize(view.width, view.height);
}

void CSdlWindow::setScreenSaverAllowed(bool allowed)
{
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void CSdlWindow::setBlockedLoopHook(std::function<void()> hook)
{
    m->blockedLoopHook = std::move(hook);
}

bool CSdlWindow::hasVsync() const
{
    return m->vsync;
}

uint32_t CSdlWindow::windowId() const
{
    return m->windowId;
}

uint64_t CSdlWindow::picturesShown() const
{
    return m->picturesShown;
}

} // namespace velnora::sdl
