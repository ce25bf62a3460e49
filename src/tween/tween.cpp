#include "tween/tween.h"

#include <cmath>
#include <limits>
#include <utility>

namespace velnora {

namespace {

// Out-of-range values saturate instead of overflowing the conversion.
template <class T>
T convert(double value)
{
    if (std::isnan(value))
        return T(0);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= lo)
        return std::numeric_limits<T>::lowest();
    if (value >= hi)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value); // truncates toward zero for integers
}

} // namespace

template <class T>
TTween<T>::TTween(SETTER setter, double from, double to, uint32_t duration)
    : m_from(from)
    , m_to(to)
    , m_duration(duration)
    , m_setter(std::move(setter))
{
}

template <class T>
void TTween<T>::write(double value) const
{
    if (m_setter)
        m_setter(convert<T>(value));
}

template <class T>
bool TTween<T>::complete()
{
    m_done = true;
    if (m_completion) {
        // The action may register or finish other tweens; run it from a copy
        // so that it survives anything it does to this one.
        COMPLETION action = std::move(m_completion);
        m_completion = nullptr;
        action();
    }
    return true;
}

template <class T>
bool TTween<T>::beginNextCycle(uint32_t now)
{
    const uint32_t late = now - m_end;
    m_start = now + m_loopDelay - (late < m_duration ? late : 0u);
    m_end = m_start + m_duration;
    if (m_repeat == 0) {
        if (m_yoyo != FOREVER)
            --m_yoyo;
        std::swap(m_from, m_to);
        m_reversed = !m_reversed;
    } else if (m_repeat != FOREVER) {
        --m_repeat;
    }
    return now <= m_start;
}

template <class T>
bool TTween<T>::update(uint32_t now)
{
    if (m_done)
        return true;
    if (!m_started) {
        m_started = true;
        m_start = now + m_delay;
        m_end = m_start + m_duration;
    }
    if (now <= m_start) {
        write(m_from);
        return false;
    }
    if (now >= m_end) {
        if (m_repeat == 0 && m_yoyo == 0) {
            write(m_to);
            return complete();
        }
        if (beginNextCycle(now)) {
            write(m_from);
            return false;
        }
    }
    const double t = static_cast<double>(now - m_start);
    write(ease(m_ease, t, m_from, m_to - m_from, static_cast<double>(m_duration), m_amplitude, m_period));
    return false;
}

template <class T>
void TTween<T>::finish()
{
    if (m_done)
        return;
    // An odd number of turns left ends where the tween started.
    write(m_yoyo > 0 && m_yoyo % 2 == 1 ? m_from : m_to);
    complete();
}

template class TTween<int32_t>;
template class TTween<float>;

} // namespace velnora
