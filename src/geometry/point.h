#pragma once
// A point in pixels; float for positions, int32_t for pixel indices.
#include <cstdint>

namespace velnora {

template <class T>
class TPoint {
public:
    T x = 0;
    T y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(T px, T py) : x(px), y(py) { }

    constexpr T getX() const { return x; }
    constexpr T getY() const { return y; }
    constexpr void setX(T value) { x = value; }
    constexpr void setY(T value) { y = value; }

    constexpr bool operator==(const TPoint&) const = default;
};

using TPointF = TPoint<float>;
using TPointI = TPoint<int32_t>;

} // namespace velnora
