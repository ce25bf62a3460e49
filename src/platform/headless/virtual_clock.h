#pragma once
// [X] deterministic frame times  [X] set by the runner  [ ] real time, sleeping
//
// Frame i of a headless run happens at 1000 + floor(i * 1000 / 60) ms: the
// 60 fps schedule of the real frame pump, without ever waiting.
#include <cstdint>

#include "host/clock.h"

namespace velnora::headless {

class CVirtualClock : public host::IClock {
public:
    static uint32_t frameTime(int64_t frame);

    uint32_t timeGetTime() override { return m_time; }
    // Runs start on 2000-01-01 00:00:00 UTC and the date follows the frame
    // times, so date functions give the same answers on every run.
    int64_t unixTime() override { return HEADLESS_EPOCH + m_time / 1000; }
    static constexpr int64_t HEADLESS_EPOCH = 946684800;

    // Moves to frame `frame` (negative counts as 0) and its time.
    void setFrame(int64_t frame);
    void nextFrame() { setFrame(m_frame + 1); }
    int64_t frame() const { return m_frame; }
    // Overrides the time until the next setFrame.
    void setTime(uint32_t milliseconds) { m_time = milliseconds; }

private:
    int64_t m_frame = 0;
    uint32_t m_time = frameTime(0);
};

} // namespace velnora::headless
