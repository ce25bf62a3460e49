#include "platform/headless/headless_platform.h"

#include <iostream>

namespace velnora::headless {

CHeadlessPlatform::CHeadlessPlatform(CInputScript input, std::ostream& messages)
    : m_input(std::move(input))
    , m_messages(messages)
{
}

std::ostream& CHeadlessPlatform::defaultMessages()
{
    return std::cerr;
}

host::IHostWindow* CHeadlessPlatform::openWindow(const host::CWindowRequest& request)
{
    // A size of 0 asks for the whole desktop; the headless desktop has a
    // fixed size so that such games run the same everywhere.
    host::CWindowRequest sized = request;
    if (sized.clientWidth == 0)
        sized.clientWidth = HEADLESS_DESKTOP_WIDTH;
    if (sized.clientHeight == 0)
        sized.clientHeight = HEADLESS_DESKTOP_HEIGHT;
    if (sized.clientWidth < 0 || sized.clientHeight < 0)
        return nullptr;
    m_window = std::make_unique<CHeadlessWindow>(sized, m_messages);
    if (m_input.usesController())
        m_window->post(host::CHostEvent::simple(host::EVENT::CONTROLLER_ADDED));
    return m_window.get();
}

void CHeadlessPlatform::beginFrame(int64_t frame)
{
    m_clock.setFrame(frame);
    if (!m_window || frame <= m_delivered)
        return;
    for (const CScriptedEvent& scripted : m_input.eventsBetween(m_delivered + 1, frame))
        m_window->post(scripted.event);
    m_delivered = frame;
}

} // namespace velnora::headless
