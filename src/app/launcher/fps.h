#pragma once
// Frame pacing of the main window: 60 frames per second on a millisecond
// clock, sleeping whole milliseconds and carrying the fraction; behind
// schedule it drops rendering (never updating) until it catches up, and after
// a stall of a second it starts the schedule afresh.
#include <cstdint>

namespace velnora {

class CFps {
public:
    struct CDecision {
        bool render = true;
        uint32_t sleep = 0; // whole milliseconds to sleep before the frame
    };

    explicit CFps(int32_t fps = 60);

    // The pacing of the frame that starts at `now`. After a sleep the caller
    // reports the time it woke with `woke`.
    CDecision pace(uint32_t now);
    void woke(uint32_t before, uint32_t after);
    // While the engine skips there is no limit.
    void setNoLimit(bool on) { m_noLimit = on; }

private:
    int32_t m_fps;
    float m_period;
    uint32_t m_reference = 0;
    float m_carry = 0;
    float m_pendingDelay = 0;
    bool m_noLimit = false;
};

} // namespace velnora
