#pragma once
// Frame pacing of the main window: 60 frames per second on a millisecond
// clock, sleeping whole milliseconds and carrying the fraction; behind
// schedule it drops rendering (never updating) until it catches up, and after
// a stall of a second it starts the schedule afresh.
#include <cstdint>
#include <functional>

namespace velnora {

namespace host {
class IClock;
}

class CFps {
public:
    struct CDecision {
        bool render = true;
        uint32_t sleep = 0; // whole milliseconds to sleep before the frame
    };
    using SLEEP = std::function<void(uint32_t milliseconds)>;

    explicit CFps(int32_t fps = 60);

    // The pacing of the frame that starts at `now`. After a sleep the caller
    // reports the time it woke with `woke`.
    CDecision pace(uint32_t now);
    void woke(uint32_t before, uint32_t after);
    // One whole pacing step on `clock`: reads the frame time, sleeps when
    // ahead of schedule. False when this frame is not to be rendered.
    bool wait(host::IClock& clock, const SLEEP& sleep);
    // After a sleep of the caller's own (waiting idle for input), the next
    // frame starts the schedule afresh instead of catching up.
    void restart()
    {
        m_reference = 0;
        m_carry = 0;
    }
    // While the engine skips there is no limit.
    void setNoLimit(bool on) { m_noLimit = on; }

    // The time read at the start of the frame, what the engine's update gets.
    uint32_t frameTime() const { return m_frameTime; }
    bool skipsRender() const { return m_skipRender; }
    float period() const { return m_period; }
    float carry() const { return m_carry; }
    uint32_t reference() const { return m_reference; }

private:
    int32_t m_fps;
    float m_period;
    uint32_t m_frameTime = 0;
    uint32_t m_reference = 0;
    float m_carry = 0;
    bool m_skipRender = false;
    bool m_noLimit = false;
    float m_pendingDelay = 0;
};

} // namespace velnora
