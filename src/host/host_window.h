#pragma once
// The one window the engine draws into, as the engine sees it: events in,
// title, cursor, window state, message boxes and the clipboard.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_event.h"
#include "host/input_source.h"

namespace velnora::host {

struct CWindowRequest {
    std::string title; // UTF-8
    int32_t clientWidth = 0; // the game picture's logical size
    int32_t clientHeight = 0;
    bool resizable = true;
    bool framed = true;
    bool fullscreen = false;
};

enum class MESSAGE_BUTTONS : uint8_t { OK, OK_CANCEL, YES_NO };
enum class MESSAGE_ICON : uint8_t { NONE, INFORMATION, WARNING, ERROR };
enum class MESSAGE_RESULT : uint8_t { OK, CANCEL, YES, NO };

class IHostWindow {
public:
    virtual ~IHostWindow() = default;

    // Takes the next pending event; false when there is none.
    virtual bool pollEvent(CHostEvent& event) = 0;
    // The keyboard, mouse and controller levels this window receives.
    virtual IInputSource& input() = 0;

    virtual void setTitle(std::string_view utf8) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    virtual bool isCursorVisible() const = 0;
    virtual int32_t clientWidth() const = 0;
    virtual int32_t clientHeight() const = 0;

    virtual void setFullscreen(bool on) = 0;
    virtual bool isFullscreen() const = 0;
    virtual void minimise() = 0;
    virtual void restore() = 0;
    virtual bool isMinimised() const = 0;
    // Asks the window to close: a WINDOW_CLOSE request reaches pollEvent.
    virtual void requestClose() = 0;

    // Text input for text fields; while it is on TEXT_INPUT events arrive.
    virtual void setTextInput(bool on) = 0;

    // Modal; texts are UTF-8. Owned by this window.
    virtual MESSAGE_RESULT messageBox(
        std::string_view caption, std::string_view text, MESSAGE_BUTTONS buttons, MESSAGE_ICON icon)
        = 0;
    // True on failure.
    [[nodiscard]] virtual bool setClipboardText(std::string_view utf8) = 0;
    // The clipboard's text as UTF-8; none when it holds no text (or the
    // window has no clipboard).
    virtual std::optional<std::string> getClipboardText() const { return std::nullopt; }
    // Whether the desktop has a touch device (s.windowstouch); none by default.
    virtual bool hasTouchDevice() const { return false; }
};

} // namespace velnora::host
