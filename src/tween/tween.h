#pragma once
// A tween moves one property from a start value to an end value over a time,
// shaped by an easing function, after an optional delay, with repeats or
// back-and-forth (yoyo) cycles. It writes through the setter it was given.
#include <cstdint>
#include <functional>

#include "tween/easing.h"

namespace velnora {

class ITween {
public:
    virtual ~ITween() = default;
    // True when the tween has finished and may be destroyed.
    virtual bool update(uint32_t now) = 0;
    // Stops without writing a final value and without the completion action.
    virtual void cancel() = 0;
    // Writes the final value, marks done and runs the completion action.
    virtual void finish() = 0;
};

// T is int32_t (value truncated toward zero) or float.
template <class T>
class TTween : public ITween {
public:
    using SETTER = std::function<void(T)>;
    using COMPLETION = std::function<void()>;
    static constexpr int32_t FOREVER = -1;

    TTween(SETTER setter, double from, double to, uint32_t duration);

    bool update(uint32_t now) override;
    void cancel() override { m_done = true; }
    void finish() override;

    TTween& setEase(int32_t ease) { m_ease = ease; return *this; }
    TTween& setAmplitude(double amplitude) { m_amplitude = amplitude; return *this; }
    TTween& setPeriod(double period) { m_period = period; return *this; }
    TTween& setDelay(uint32_t delay) { m_delay = delay; return *this; }
    // Further cycles from the start value; -1 forever.
    TTween& setRepeat(int32_t count) { m_repeat = count; return *this; }
    // Further cycles in the reversed direction, run when the repeats are used
    // up; -1 forever.
    TTween& setYoyo(int32_t count) { m_yoyo = count; return *this; }
    TTween& setLoopDelay(uint32_t delay) { m_loopDelay = delay; return *this; }
    TTween& setCompletion(COMPLETION completion) { m_completion = std::move(completion); return *this; }

    int32_t getEase() const { return m_ease; }
    double getFrom() const { return m_from; }
    double getTo() const { return m_to; }
    uint32_t getDuration() const { return m_duration; }
    int32_t getRepeat() const { return m_repeat; }
    int32_t getYoyo() const { return m_yoyo; }
    bool isReversed() const { return m_reversed; }
    bool isDone() const { return m_done; }
    // Writes a value through the setter with this instance's conversion.
    void write(double value) const;

private:
    bool complete();
    // Starts the next cycle; true when `now` is still before it.
    bool beginNextCycle(uint32_t now);

    int32_t m_ease = EASE_LINEAR;
    double m_amplitude = 0.0;
    double m_period = 0.0;
    double m_from;
    double m_to;
    uint32_t m_duration;
    uint32_t m_delay = 0;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    int32_t m_repeat = 0;
    int32_t m_yoyo = 0;
    uint32_t m_loopDelay = 0;
    bool m_reversed = false;
    // Separate from the ticks so that a clock starting at 0 is no special case.
    bool m_started = false;
    SETTER m_setter;
    COMPLETION m_completion;
    bool m_done = false;
};

extern template class TTween<int32_t>;
extern template class TTween<float>;

using CIntTween = TTween<int32_t>;
using CFloatTween = TTween<float>;

} // namespace velnora
