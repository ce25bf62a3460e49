#pragma once
// [X] events from a script or a test  [X] title  [X] cursor visibility and position
// [X] message boxes written to a stream (standard error), answered at once
// [X] clipboard (kept in memory, read and written)  [X] fullscreen and minimise states (recorded)
// [ ] a picture on screen  [ ] IME composition
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/host_input_state.h"
#include "host/host_window.h"

namespace velnora::headless {

class CHeadlessWindow : public host::IHostWindow {
public:
    struct CMessageBox {
        std::string caption;
        std::string text;
    };

    // Message boxes are written to `messages`, which must outlive the window.
    CHeadlessWindow(const host::CWindowRequest& request, std::ostream& messages);

    // Queues an event; its input levels take effect at once, as a desktop
    // updates its key state when the event is generated.
    void post(host::CHostEvent event);

    bool pollEvent(host::CHostEvent& event) override;
    host::IInputSource& input() override { return m_input; }

    void setTitle(std::string_view utf8) override { m_title = utf8; }
    void setCursorVisible(bool visible) override { m_cursorVisible = visible; }
    bool isCursorVisible() const override { return m_cursorVisible; }
    int32_t clientWidth() const override { return m_width; }
    int32_t clientHeight() const override { return m_height; }

    void setFullscreen(bool on) override { m_fullscreen = on; }
    bool isFullscreen() const override { return m_fullscreen; }
    void minimise() override { m_minimised = true; }
    void restore() override { m_minimised = false; }
    bool isMinimised() const override { return m_minimised; }
    void requestClose() override { post(host::CHostEvent::simple(host::EVENT::WINDOW_CLOSE)); }
    void setTextInput(bool on) override { m_textInput = on; }

    host::MESSAGE_RESULT messageBox(std::string_view caption, std::string_view text, host::MESSAGE_BUTTONS buttons,
        host::MESSAGE_ICON icon) override;
    [[nodiscard]] bool setClipboardText(std::string_view utf8) override;
    std::optional<std::string> getClipboardText() const override;

    const std::string& title() const { return m_title; }
    const std::string& clipboardText() const { return m_clipboard; }
    bool isTextInputOn() const { return m_textInput; }
    const std::vector<CMessageBox>& messageBoxes() const { return m_messageBoxes; }

private:
    std::ostream& m_messages;
    host::CHostInputState m_input;
    std::deque<host::CHostEvent> m_queue;
    std::vector<CMessageBox> m_messageBoxes;
    std::string m_title;
    std::string m_clipboard;
    int32_t m_width;
    int32_t m_height;
    bool m_cursorVisible = true;
    bool m_fullscreen;
    bool m_minimised = false;
    bool m_textInput = false;
};

} // namespace velnora::headless
