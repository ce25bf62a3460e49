/*
 * Keeps a headless window's state in memory: posted events update the input state at once and wait
 * in a queue that pollEvent hands out oldest first, message boxes are recorded, echoed to the
 * message stream and answered at once, and the clipboard is a plain string.
 */
#include "platform/headless/headless_window.h"

#include <ostream>

namespace velnora::headless {

CHeadlessWindow::CHeadlessWindow(const host::CWindowRequest& request, std::ostream& messages)
    : m_messages(messages)
    , m_title(request.title)
    , m_width(request.clientWidth)
    , m_height(request.clientHeight)
    , m_fullscreen(request.fullscreen)
{
    m_input.setClientSize(m_width, m_height);
}

void CHeadlessWindow::post(host::CHostEvent event)
{
    m_input.apply(event);
    m_queue.push_back(std::move(event));
}

bool CHeadlessWindow::pollEvent(host::CHostEvent& event)
{
    if (m_queue.empty())
        return false;
    event = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

host::MESSAGE_RESULT CHeadlessWindow::messageBox(
    std::string_view caption, std::string_view text, host::MESSAGE_BUTTONS buttons, host::MESSAGE_ICON)
{
    m_messageBoxes.push_back({ std::string(caption), std::string(text) });
    m_messages << "[message box] " << caption << ": " << text << '\n';
    // Flushed each time so the line shows up at once.
    m_messages.flush();
    // nobody is there to answer: take the affirmative button
    return buttons == host::MESSAGE_BUTTONS::YES_NO ? host::MESSAGE_RESULT::YES : host::MESSAGE_RESULT::OK;
}

bool CHeadlessWindow::setClipboardText(std::string_view utf8)
{
    m_clipboard = utf8;
    return false;
}

std::optional<std::string> CHeadlessWindow::getClipboardText() const
{
    // An empty clipboard reads as no text, so setting "" clears it.
    if (m_clipboard.empty())
        return std::nullopt;
    return m_clipboard;
}

} // namespace velnora::headless
