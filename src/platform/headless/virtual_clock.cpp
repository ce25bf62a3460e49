#include "platform/headless/virtual_clock.h"

#include <algorithm>

namespace velnora::headless {

namespace {
// far beyond any run, and small enough that frame * 1000 cannot overflow
constexpr int64_t LAST_FRAME = int64_t(1) << 50;
} // namespace

uint32_t CVirtualClock::frameTime(int64_t frame)
{
    const int64_t i = std::clamp<int64_t>(frame, 0, LAST_FRAME);
    return static_cast<uint32_t>(static_cast<uint64_t>(1000 + i * 1000 / 60)); // wraps like the system timer
}

void CVirtualClock::setFrame(int64_t frame)
{
    m_frame = std::clamp<int64_t>(frame, 0, LAST_FRAME);
    m_time = frameTime(m_frame);
}

} // namespace velnora::headless
