/*
 * Keeps left, top, width, height, right and bottom in step, with right and bottom inclusive. Each
 * edge setter either drags the opposite edge along (keep) or resizes against it, while the width
 * and height setters always move right or bottom.
 */
#pragma once
// Rectangle with inclusive right/bottom: right = left + width - 1. Every
// setter keeps the six fields consistent.
#include <cstdint>

namespace velnora {

template <class T>
class TRect {
public:
    T left = 0;
    T top = 0;
    T width = 0;
    T height = 0;
    T right = 0;
    T bottom = 0;

    constexpr TRect() = default;
    // x, y, w, h as the engine's four-number form gives them.
    constexpr TRect(T x, T y, T w, T h)
        : left(x), top(y), width(w), height(h), right(x + w - 1), bottom(y + h - 1) { }

    constexpr T getLeft() const { return left; }
    constexpr T getTop() const { return top; }
    constexpr T getWidth() const { return width; }
    constexpr T getHeight() const { return height; }
    constexpr T getRight() const { return right; }
    constexpr T getBottom() const { return bottom; }
    // Width times height; TRect(10, 20, 5, 3) spans 10..14 by 20..22 and has area 15.
    constexpr T getArea() const { return width * height; }

    // keep = true moves the opposite edge; false changes the size.
    constexpr void setLeft(T value, bool keep)
    {
        // With left 10, width 5, right 14: setLeft(12, true) makes right 16, while setLeft(12,
        // false) makes width 3.
        left = value;
        if (keep)
            right = left + width - 1;
        else
            width = right - left + 1;
    }
    // The one-argument setters resize, leaving the opposite edge where it is.
    constexpr void setLeft(T value) { setLeft(value, false); }
    constexpr void setTop(T value, bool keep)
    {
        top = value;
        if (keep)
            bottom = top + height - 1;
        else
            height = bottom - top + 1;
    }
    constexpr void setTop(T value) { setTop(value, false); }
    constexpr void setRight(T value, bool keep)
    {
        right = value;
        // Setting right to 20 with keep on a width of 5 gives left 16.
        if (keep)
            left = right - width + 1;
        else
            width = right - left + 1;
    }
    constexpr void setRight(T value) { setRight(value, false); }
    constexpr void setBottom(T value, bool keep)
    {
        bottom = value;
        if (keep)
            top = bottom - height + 1;
        else
            height = bottom - top + 1;
    }
    constexpr void setBottom(T value) { setBottom(value, false); }
    constexpr void setWidth(T value)
    {
        width = value;
        right = left + width - 1;
    }
    constexpr void setHeight(T value)
    {
        height = value;
        bottom = top + height - 1;
    }

    // All six fields must be 0: a default rect qualifies, but TRect(0, 0, 0, 0) has right and
    // bottom -1 and does not.
    constexpr bool isZero() const
    {
        return left == 0 && top == 0 && width == 0 && height == 0 && right == 0 && bottom == 0;
    }
    constexpr bool operator==(const TRect&) const = default;
};

using TRectF = TRect<float>;
using TRectI = TRect<int32_t>;

} // namespace velnora
