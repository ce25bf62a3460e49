#pragma once
// [X] keyboard (layout letters, positions for the rest)  [X] mouse, wheel, cursor show/hide and warp
// [X] first game controller (SDL_GameController, DirectInput-style layout)  [X] touch
// [X] text input and IME composition  [X] message boxes  [X] clipboard
// [X] desktop fullscreen on the window's display  [X] minimise, maximise and close requests
// [X] picture presented through SDL's software renderer (no OpenGL driver), letterboxed
// [X] OpenGL 3.3 core context on request  [X] high DPI (drawable size)
// [X] frames during a live resize that blocks the event loop (event watch)
//
// The main window on an SDL video driver (X11, Wayland, offscreen). SDL
// itself stays inside this folder: the header holds no SDL type.
#include <functional>
#include <memory>
#include <string>

#include "host/desktop_window.h"

namespace velnora::sdl {

struct CWindowOptions {
    bool openGl = false; // a 3.3 core context instead of the picture presenter
    bool vsync = true;
};

class CSdlWindow : public host::IDesktopWindow {
public:
    // Null on failure, with the reason in `error`. SDL video must be initialised.
    static std::unique_ptr<CSdlWindow> open(
        const host::CWindowRequest& request, const CWindowOptions& options, std::string& error);
    ~CSdlWindow() override;
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    bool pollEvent(host::CHostEvent& event) override;
    // Sleeps until an event waits or `milliseconds` pass. False when events
    // cannot be waited for here (an open controller is only polled): it
    // then returns at once.
    bool waitForEvent(uint32_t milliseconds);
    host::IInputSource& input() override;

    void setTitle(std::string_view utf8) override;
    void setCursorVisible(bool visible) override;
    bool isCursorVisible() const override;
    int32_t clientWidth() const override;
    int32_t clientHeight() const override;

    void setFullscreen(bool on) override;
    bool isFullscreen() const override;
    void minimise() override;
    void restore() override;
    bool isMinimised() const override;
    void requestClose() override;
    void setTextInput(bool on) override;

    host::MESSAGE_RESULT messageBox(std::string_view caption, std::string_view text, host::MESSAGE_BUTTONS buttons,
        host::MESSAGE_ICON icon) override;
    bool setClipboardText(std::string_view utf8) override;
    std::optional<std::string> getClipboardText() const override;
    bool hasTouchDevice() const override;

    host::CRect desktopBounds() const override;
    host::CRect displayBounds() const override;
    host::CFrameExtents frameExtents() const override;
    host::CRect clientRect() const override;
    void setClientRect(const host::CRect& rect) override;
    void setResizable(bool on) override;
    bool isMaximised() const override;
    void unmaximise() override;
    int32_t drawableWidth() const override;
    int32_t drawableHeight() const override;
    host::IGlSurface* glSurface() override;
    void setEngineView(const host::CEngineView& view) override;
    bool presentPicture(const host::CPictureView& picture, const host::CRect& target) override;
    void setMarginPicture(const host::CPictureView& picture) override;
    bool readOutput(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) override;
    void setScreenSaverAllowed(bool allowed) override;

    // Called while the event loop is held by the platform (a live resize or
    // move on some systems), from inside pollEvent on the calling thread.
    void setBlockedLoopHook(std::function<void()> hook);
    // Whether presents wait for the vertical blank.
    bool hasVsync() const;
    // SDL's id of the window, for events pushed from outside (tests).
    uint32_t windowId() const;
    // SDL's name of the renderer showing pictures ("software", "opengl"...),
    // empty for an OpenGL window.
    std::string presenterName() const;
    // Whether the window was made (or remade by SDL) for OpenGL.
    bool usesOpenGl() const;
    // Presents that reached the screen; an unchanged picture on an intact
    // window is not presented again.
    uint64_t picturesShown() const;

    struct CState;

private:
    explicit CSdlWindow(std::unique_ptr<CState> state);
    std::unique_ptr<CState> m;
};

} // namespace velnora::sdl
