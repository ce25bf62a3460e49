/*
 * Plays a frame animation. From a map of layers keyed by start time, it shows the last frame whose
 * time has passed on an injected millisecond clock. Both prepareContent and drawContent call
 * advance before passing the call to the current frame, so whichever runs first starts the clock.
 * Frames and timing live in one shared state that clone hands to its copy, so the copy shows the
 * same running animation.
 */
#include "display/script/animation_layer.h"

#include "geometry/display_flags.h"

namespace velnora {

CAnimationLayer::CAnimationLayer(CLOCK clock) : m_clock(std::move(clock)) { }

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool copyProperties)
{
    auto copy = std::make_shared<CAnimationLayer>(m_clock);
    copy->m_state = m_state;
    if (copyProperties)
        copyPropertiesTo(*copy);
    return copy;
}

IDisplayObject* CAnimationLayer::currentFrame() const
{
    // Also null when the current key holds the end marker.
    const auto it = m_state->frames.find(m_state->current);
    if (it != m_state->frames.end() && it->second)
        return it->second.get();
    // Before the first frame's time: nothing of this cycle is shown yet.
    return nullptr;
}

float CAnimationLayer::getWidth() const
{
    const IDisplayObject* frame = currentFrame();
    return frame ? frame->getWidth() : 0.0f;
}

float CAnimationLayer::getHeight() const
{
    const IDisplayObject* frame = currentFrame();
    return frame ? frame->getHeight() : 0.0f;
}

void CAnimationLayer::setFrames(std::shared_ptr<IDisplayObject> layer)
{
    // started and start are kept, so replacing the frames does not restart the clock.
    m_state->frames.clear();
    m_state->frames[0] = std::move(layer);
    m_state->current = 0;
    m_state->finished = false;
    addChangeFlags(CHANGE_CONTENT);
}

void CAnimationLayer::setFrame(int32_t time, std::shared_ptr<IDisplayObject> layer)
{
    m_state->frames[time] = std::move(layer);
    // a new frame may lie ahead of where it stopped
    m_state->finished = false;
    addChangeFlags(CHANGE_CONTENT);
}

// With loop 2, the first end marker lowers it to 1 and the second to 0, and the third finishes, so
// three cycles play.
void CAnimationLayer::advance()
{
    CState& state = *m_state;
    // A finished animation shows its last frame and needs the clock no more.
    if (state.finished)
        return;
    const uint32_t now = m_clock ? m_clock() : 0;
    if (!state.started) {
        state.start = now;
        state.started = true;
    }
    uint32_t elapsed = now - state.start;
    auto next = state.frames.upper_bound(state.current);
    // Every key whose time has passed is walked, so a long gap between calls reaches the right
    // frame in one call.
    while (next != state.frames.end() && next->first >= 0 && elapsed >= static_cast<uint32_t>(next->first)) {
        if (next->second) {
            state.current = next->first;
            addChangeFlags(CHANGE_CONTENT);
            ++next;
            continue;
        }
        // The end marker. One at time 0 would restart the cycle forever.
        const uint32_t end = static_cast<uint32_t>(next->first);
        if (state.loop == 0 || end == 0) {
            state.finished = true;
            break;
        }
        if (state.loop > 0) {
            --state.loop;
        } else if (elapsed / end > 2) {
            // Endless: whole cycles that passed unseen (a long stall) are skipped at once.
            state.start += (elapsed / end - 1) * end;
        }
        state.start += end;
        elapsed = now - state.start;
        // Key 0 becomes current even when no frame is there, so nothing shows until the first
        // frame's time.
        state.current = 0;
        addChangeFlags(CHANGE_CONTENT);
        next = state.frames.upper_bound(0);
    }
    // Without an end marker, reaching the last key finishes the animation once loop is 0. With a
    // positive loop, it keeps showing the last frame without finishing.
    if (next == state.frames.end() && state.loop == 0)
        state.finished = true;
}

void CAnimationLayer::prepareContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    advance();
    if (IDisplayObject* frame = currentFrame())
        frame->update(world, alpha);
}

void CAnimationLayer::drawContent(const CMatrix2D& world, float alpha, uint32_t changeFlags)
{
    advance();
    if (IDisplayObject* frame = currentFrame())
        frame->draw(world, alpha);
}

void CAnimationLayer::clearDrawnFlags()
{
    CDisplayObject::clearDrawnFlags();
    for (const auto& entry : m_state->frames)
        if (entry.second)
            entry.second->clearDrawnFlags();
}

} // namespace velnora
