#pragma once
// The main window's rules over a desktop window: placement at start, the
// window buttons offered to the scenario first (a minimise or maximise the
// desktop has already done is taken back when the scenario consumes it),
// Alt+Enter and the fullscreen toggle back to the same place, fixed-aspect
// resizing and the screen-saver mode. The engine is given this object as its
// window, so its own fullscreen and minimise requests follow the same rules.
#include <cstdint>
#include <optional>

#include "app/window/window_rules.h"
#include "host/desktop_window.h"

namespace velnora {

// What the window asks of the game it shows.
class IWindowOwner {
public:
    virtual ~IWindowOwner() = default;
    // Window button 0 close, 1 maximise/fullscreen, 2 minimise; true when the
    // scenario consumed it.
    virtual bool windowButtonEvent(int32_t kind) = 0;
    // s.enablemaximizedwindow: a maximised window stays a window.
    virtual bool keepsMaximisedWindow() = 0;
    // The client area changed: place the picture again.
    virtual void refitDisplay() = 0;
    // What was on screen is lost: draw the next frame whole.
    virtual void redraw() = 0;
};

enum WINDOW_BUTTON : int32_t { WINDOW_BUTTON_CLOSE = 0, WINDOW_BUTTON_MAXIMISE = 1, WINDOW_BUTTON_MINIMISE = 2 };

class CGameWindow : public host::IHostWindow {
public:
    enum RESULT {
        RESULT_PASS, // the engine's input gets the event
        RESULT_HANDLED,
        RESULT_CLOSE, // the program ends (after the exit save)
    };

    CGameWindow(host::IDesktopWindow& window, IWindowOwner& owner);

    // Puts the open window where it belongs for a client of width x height
    // (0 = the whole desktop), shrinking it to fit. Nullopt when it cannot fit.
    std::optional<CWindowPlacement> place(int32_t width, int32_t height);
    void setFixedAspect(bool on) { m_fixedAspect = on; }
    void setScreenSaverMode(bool on) { m_screenSaver = on; }
    RESULT handleEvent(const host::CHostEvent& event);
    // Fullscreen on the window's display, or back to the requested size at the
    // position it had; the picture is fitted again.
    void toggleFullscreen();
    host::IDesktopWindow& desktopWindow() { return m_window; }

    bool pollEvent(host::CHostEvent& event) override { return m_window.pollEvent(event); }
    host::IInputSource& input() override { return m_window.input(); }
    void setTitle(std::string_view utf8) override { m_window.setTitle(utf8); }
    void setCursorVisible(bool visible) override { m_window.setCursorVisible(visible); }
    bool isCursorVisible() const override { return m_window.isCursorVisible(); }
    int32_t clientWidth() const override { return m_window.clientWidth(); }
    int32_t clientHeight() const override { return m_window.clientHeight(); }
    void setFullscreen(bool on) override;
    bool isFullscreen() const override { return m_window.isFullscreen(); }
    void minimise() override { m_window.minimise(); }
    void restore() override { m_window.restore(); }
    bool isMinimised() const override { return m_window.isMinimised(); }
    void requestClose() override { m_window.requestClose(); }
    void setTextInput(bool on) override { m_window.setTextInput(on); }
    host::MESSAGE_RESULT messageBox(std::string_view caption, std::string_view text, host::MESSAGE_BUTTONS buttons,
        host::MESSAGE_ICON icon) override
    {
        return m_window.messageBox(caption, text, buttons, icon);
    }
    bool setClipboardText(std::string_view utf8) override { return m_window.setClipboardText(utf8); }
    std::optional<std::string> getClipboardText() const override { return m_window.getClipboardText(); }
    bool hasTouchDevice() const override { return m_window.hasTouchDevice(); }

private:
    RESULT closeRequest();
    RESULT screenSaverInput(const host::CHostEvent& event);
    void maximiseRequest();
    void resized();

    host::IDesktopWindow& m_window;
    IWindowOwner& m_owner;
    int32_t m_requestedWidth = 0; // the client size the window was created with
    int32_t m_requestedHeight = 0;
    host::CRect m_normal; // the client area before fullscreen
    host::CRect m_last; // the client area after the last resize we saw
    std::optional<CAspectSizer> m_sizer;
    bool m_fixedAspect = false;
    bool m_screenSaver = false;
    std::optional<std::pair<int32_t, int32_t>> m_firstMouse;
};

} // namespace velnora
