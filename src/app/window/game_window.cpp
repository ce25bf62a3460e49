/*
 * Handles the game's desktop window: it decides which window events it consumes, lets the owner
 * take the close, minimise and maximise buttons first, switches fullscreen and keeps resizes to a
 * fixed aspect ratio. m_normal is the windowed rectangle to come back to and m_last the last
 * windowed rectangle seen; each change ends by asking the owner to refit the display.
 */
#include "app/window/game_window.h"

#include "host/key_codes.h"

namespace velnora {

using host::EVENT;

CGameWindow::CGameWindow(host::IDesktopWindow& window, IWindowOwner& owner)
    : m_window(window)
    , m_owner(owner)
{
    // Until place is called, the current client area is taken as both the windowed rectangle and
    // the requested size.
    m_last = m_normal = window.clientRect();
    m_requestedWidth = m_last.width;
    m_requestedHeight = m_last.height;
}

// When no placement fits the desktop, nothing changes; otherwise the sizer takes the requested
// client's width-to-height ratio.
std::optional<CWindowPlacement> CGameWindow::place(int32_t width, int32_t height)
{
    const host::CFrameExtents frame = m_window.frameExtents();
    std::optional<CWindowPlacement> placement = placeWindow(m_window.desktopBounds(), frame, width, height);
    if (!placement)
        return std::nullopt;
    m_requestedWidth = placement->clientWidth;
    m_requestedHeight = placement->clientHeight;
    m_sizer.emplace(static_cast<float>(m_requestedWidth) / static_cast<float>(m_requestedHeight));
    m_last = m_normal = placement->clientRect(frame);
    m_window.setClientRect(m_last);
    return placement;
}

CGameWindow::RESULT CGameWindow::handleEvent(const host::CHostEvent& event)
{
    // While the screen saver runs, any real input ends it before normal handling.
    if (m_screenSaver && screenSaverInput(event) == RESULT_CLOSE)
        return RESULT_CLOSE;
    const bool alt = m_window.input().isKeyDown(KEY_MENU);
    switch (event.type) {
    case EVENT::WINDOW_CLOSE:
        return closeRequest();
    case EVENT::KEY_DOWN:
        if (event.value != 0) // held keys repeat; a toggle is one press
            return RESULT_PASS;
        if (event.code == KEY_RETURN && alt) {
            // Alt+Enter goes to the owner as a maximise press first and toggles fullscreen only
            // when the owner does not take it.
            if (!m_owner.windowButtonEvent(WINDOW_BUTTON_MAXIMISE))
                toggleFullscreen();
        } else if (event.code == KEY_F1 + 3 && alt) {
            // Alt with the key three past KEY_F1 asks to close, just as the close button does.
            return closeRequest();
        }
        return RESULT_PASS;
    case EVENT::WINDOW_MINIMISE:
        // already minimised by the desktop: a consumed request is taken back
        if (m_owner.windowButtonEvent(WINDOW_BUTTON_MINIMISE))
            m_window.restore();
        return RESULT_HANDLED;
    case EVENT::WINDOW_MAXIMISE:
        if (m_owner.windowButtonEvent(WINDOW_BUTTON_MAXIMISE))
            m_window.unmaximise();
        else
            maximiseRequest();
        return RESULT_HANDLED;
    case EVENT::WINDOW_RESIZED:
        resized();
        return RESULT_HANDLED;
    case EVENT::WINDOW_RESTORED:
        m_owner.refitDisplay();
        return RESULT_HANDLED;
    case EVENT::WINDOW_EXPOSED:
        m_owner.redraw();
        return RESULT_HANDLED;
    default:
        return RESULT_PASS;
    }
}

CGameWindow::RESULT CGameWindow::closeRequest()
{
    // The owner consuming the close button keeps the window open.
    return m_owner.windowButtonEvent(WINDOW_BUTTON_CLOSE) ? RESULT_HANDLED : RESULT_CLOSE;
}

CGameWindow::RESULT CGameWindow::screenSaverInput(const host::CHostEvent& event)
{
    switch (event.type) {
    case EVENT::KEY_DOWN:
    case EVENT::MOUSE_BUTTON_DOWN:
    case EVENT::WHEEL:
    case EVENT::TOUCH_DOWN:
        return RESULT_CLOSE;
    case EVENT::MOUSE_MOVE:
        // the first position is where the cursor rested when the saver started
        if (!m_firstMouse) {
            m_firstMouse.emplace(event.x, event.y);
            return RESULT_PASS;
        }
        // Later moves to the same position are the cursor still resting; any other position ends
        // the saver.
        return *m_firstMouse == std::pair(event.x, event.y) ? RESULT_PASS : RESULT_CLOSE;
    default:
        return RESULT_PASS;
    }
}

void CGameWindow::maximiseRequest()
{
    // An owner that keeps the maximised window only refits; otherwise maximising turns into
    // fullscreen.
    if (m_owner.keepsMaximisedWindow()) {
        m_owner.refitDisplay();
        return;
    }
    m_window.unmaximise();
    toggleFullscreen();
}

void CGameWindow::toggleFullscreen()
{
    // Restores a minimised window first, so the sizes read below are its real ones.
    if (m_window.isMinimised())
        m_window.restore();
    if (!m_window.isFullscreen()) {
        // a maximised window comes back to where it was before maximising
        m_normal = m_window.isMaximised() ? m_last : m_window.clientRect();
        m_window.setFullscreen(true);
    } else {
        m_window.setFullscreen(false);
        // Leaving fullscreen restores the requested size at the remembered position, falling back
        // to the remembered size.
        const int32_t width = m_requestedWidth > 0 ? m_requestedWidth : m_normal.width;
        const int32_t height = m_requestedHeight > 0 ? m_requestedHeight : m_normal.height;
        m_last = { m_normal.x, m_normal.y, width, height };
        m_window.setClientRect(m_last);
    }
    m_owner.refitDisplay();
}

void CGameWindow::setFullscreen(bool on)
{
    if (on != m_window.isFullscreen())
        toggleFullscreen();
}

void CGameWindow::resized()
{
    // The windowed rectangles are left alone in these states, so leaving them still returns to the
    // last windowed size.
    if (m_window.isFullscreen() || m_window.isMaximised() || m_window.isMinimised()) {
        m_owner.refitDisplay();
        return;
    }
    host::CRect now = m_window.clientRect();
    if (m_fixedAspect && m_sizer) {
        // movedEdges compares the previous and new rectangles to find the dragged edges, and the
        // sizer fixes the ratio around them.
        const host::CRect fixed = m_sizer->adjust(CAspectSizer::movedEdges(m_last, now), now);
        if (fixed != now) {
            m_window.setClientRect(fixed);
            now = fixed;
        }
    }
    m_last = now;
    m_owner.refitDisplay();
}

} // namespace velnora
