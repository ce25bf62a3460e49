#pragma once
// Where a video's play time starts on the engine's millisecond clock: at the
// first update, moved on by the time spent paused, so that the play time
// stands still while the video is held (avoid mode, the backlog).
#include <cstdint>

namespace velnora {

class CPlayClock {
public:
    void reset() { *this = CPlayClock(); }
    bool isStarted() const { return m_start != 0; }
    bool isPaused() const { return m_paused; }
    // Starts the play at `now`, or starts it again (a loop).
    void startAt(uint32_t now) { m_start = now == 0 ? 1 : now; }
    // Milliseconds played by `now`.
    uint32_t elapsed(uint32_t now) const { return now - m_start; }
    void setPaused(bool paused, uint32_t now)
    {
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (paused)
            m_pausedAt = now;
        else if (isStarted())
            startAt(m_start + (now - m_pausedAt));
    }

private:
    uint32_t m_start = 0; // 0 = not started
    bool m_paused = false;
    uint32_t m_pausedAt = 0;
};

} // namespace velnora
