/*
 * Evaluates the easing curves that tweens use and maps curve names to kind numbers and back.
 * ease() takes elapsed time t, start value b, total change c and duration d. It picks a family by
 * the range the kind falls in and passes the time to that family's helper, raw or as u = t/d and v
 * = t/(d/2). The quad to quint kinds share three power helpers, and each other family has its own.
 * amplitude is the overshoot for back and, with period, shapes elastic.
 */
#include "tween/easing.h"

#include <array>
#include <cmath>
#include <numbers>

namespace velnora {

namespace {

constexpr double kPi = std::numbers::pi;

// Indexed by kind number, so the order must follow the EASE_ constants.
constexpr std::array<std::string_view, EASE_COUNT> kNames = {
    "linear",
    "easein_quad", "easeout_quad", "easeinout_quad",
    "easein_cubic", "easeout_cubic", "easeinout_cubic",
    "easein_quart", "easeout_quart", "easeinout_quart",
    "easein_quint", "easeout_quint", "easeinout_quint",
    "easein_expo", "easeout_expo", "easeinout_expo",
    "easein_circ", "easeout_circ", "easeinout_circ",
    "easein_sine", "easeout_sine", "easeinout_sine",
    "easein_back", "easeout_back", "easeinout_back",
    "easein_elastic", "easeout_elastic", "easeinout_elastic",
    "easein_bounce", "easeout_bounce", "easeinout_bounce",
};

// Plain repeated multiplication; any p below 2 returns x itself.
double ipow(double x, int p)
{
    double r = x;
    for (int i = 1; i < p; ++i)
        r *= x;
    return r;
}

// Powers of the in-out forms: p = 2 quad, 3 cubic, 4 quart, 5 quint.
double powerIn(int p, double u, double b, double c)
{
    return c * ipow(u, p) + b;
}

double powerOut(int p, double u, double b, double c)
{
    // Odd powers: c((u-1)^p + 1); even: -c((u-1)^p - 1). Quad's -c*u*(u-2) is the same.
    if (p == 2)
        return -c * u * (u - 2.0) + b;
    // Cubic at u = 0.5: c((-0.5)^3 + 1) = 0.875c.
    if (p % 2 == 1)
        return c * (ipow(u - 1.0, p) + 1.0) + b;
    return -c * (ipow(u - 1.0, p) - 1.0) + b;
}

// v runs from 0 to 2. The first half is the in-curve at half height, and the second is the
// out-curve rising from c/2; quad at v = 1 gives b + c/2.
double powerInOut(int p, double v, double b, double c)
{
    if (v < 1.0)
        return c / 2.0 * ipow(v, p) + b;
    if (p == 2)
        return -c / 2.0 * ((v - 1.0) * (v - 3.0) - 1.0) + b;
    if (p % 2 == 1)
        return c / 2.0 * (ipow(v - 2.0, p) + 2.0) + b;
    return -c / 2.0 * (ipow(v - 2.0, p) - 2.0) + b;
}

// The ends are pinned because the formulas miss them: ease-in at t = 0 would give b + c/1024, not
// b.
double expo(int32_t kind, double t, double b, double c, double d)
{
    const double u = t / d;
    const double v = t / (d / 2.0);
    switch (kind) {
    case EASE_IN_EXPO:
        return t == 0.0 ? b : c * std::pow(2.0, 10.0 * (u - 1.0)) + b;
    case EASE_OUT_EXPO:
        return t == d ? b + c : c * (1.0 - std::pow(2.0, -10.0 * u)) + b;
    default:
        if (t == 0.0)
            return b;
        if (t == d)
            return b + c;
        if (v < 1.0)
            return c / 2.0 * std::pow(2.0, 10.0 * (v - 1.0)) + b;
        return c / 2.0 * (2.0 - std::pow(2.0, -10.0 * (v - 1.0))) + b;
    }
}

double circ(int32_t kind, double u, double v, double b, double c)
{
    switch (kind) {
    case EASE_IN_CIRC:
        return -c * (std::sqrt(1.0 - u * u) - 1.0) + b;
    case EASE_OUT_CIRC:
        return c * std::sqrt(1.0 - (u - 1.0) * (u - 1.0)) + b;
    default:
        if (v < 1.0)
            return -c / 2.0 * (std::sqrt(1.0 - v * v) - 1.0) + b;
        return c / 2.0 * (std::sqrt(1.0 - (v - 2.0) * (v - 2.0)) + 1.0) + b;
    }
}

double sine(int32_t kind, double u, double b, double c)
{
    switch (kind) {
    case EASE_IN_SINE:
        return -c * std::cos(u * kPi / 2.0) + c + b;
    case EASE_OUT_SINE:
        return c * std::sin(u * kPi / 2.0) + b;
    default:
        return -c / 2.0 * (std::cos(kPi * u) - 1.0) + b;
    }
}

// An overshoot of 0 selects the built-in constant; in-out scales it by 1.525.
double back(int32_t kind, double u, double v, double b, double c, double overshoot)
{
    const double s = overshoot == 0.0 ? 1.70158 : overshoot;
    switch (kind) {
    case EASE_IN_BACK:
        return c * u * u * ((s + 1.0) * u - s) + b;
    case EASE_OUT_BACK:
        return c * ((u - 1.0) * (u - 1.0) * ((s + 1.0) * (u - 1.0) + s) + 1.0) + b;
    default: {
        const double s2 = s * 1.525;
        if (v < 1.0)
            return c / 2.0 * (v * v * ((s2 + 1.0) * v - s2)) + b;
        const double w = v - 2.0;
        return c / 2.0 * (w * w * ((s2 + 1.0) * w + s2) + 2.0) + b;
    }
    }
}

// The ends return exactly b and b + c. Without a period, p is 0.3 of d (0.45 for in-out). An
// amplitude of 0, or below the whole part of |c|, becomes c with phase p/4; c = 100 with amplitude
// 50 gives a = 100.
double elastic(int32_t kind, double t, double b, double c, double d, double amplitude, double period)
{
    const double u = t / d;
    const double v = t / (d / 2.0);
    const bool inOut = kind == EASE_INOUT_ELASTIC;
    if (t == 0.0)
        return b;
    if ((!inOut && u == 1.0) || (inOut && v == 2.0))
        return b + c;
    const double p = period != 0.0 ? period : d * (inOut ? 0.45 : 0.3);
    double a = amplitude;
    double s;
    if (a == 0.0 || a < std::trunc(std::fabs(c))) {
        a = c;
        s = p / 4.0;
    } else {
        s = p / (2.0 * kPi) * std::asin(c / a);
    }
    switch (kind) {
    case EASE_IN_ELASTIC:
        return -(a * std::pow(2.0, 10.0 * (u - 1.0)) * std::sin(((u - 1.0) * d - s) * 2.0 * kPi / p)) + b;
    case EASE_OUT_ELASTIC:
        return a * std::pow(2.0, -10.0 * u) * std::sin((u * d - s) * 2.0 * kPi / p) + c + b;
    default: {
        const double wave = std::sin(((v - 1.0) * d - s) * 2.0 * kPi / p);
        if (v < 1.0)
            return -0.5 * a * std::pow(2.0, 10.0 * (v - 1.0)) * wave + b;
        return 0.5 * a * std::pow(2.0, -10.0 * (v - 1.0)) * wave + c + b;
    }
    }
}

// Four parabolic arcs split at 1/2.75, 2/2.75 and 2.5/2.75. The last lands on the end: at u = 1,
// 7.5625 * (0.125/2.75)^2 = 0.015625, plus 0.984375, gives b + c.
double bounceOut(double t, double b, double c, double d)
{
    const double u = t / d;
    if (u < 1.0 / 2.75)
        return c * (7.5625 * u * u) + b;
    if (u < 2.0 / 2.75) {
        const double w = u - 1.5 / 2.75;
        return c * (7.5625 * w * w + 0.75) + b;
    }
    if (u < 2.5 / 2.75) {
        const double w = u - 2.25 / 2.75;
        return c * (7.5625 * w * w + 0.9375) + b;
    }
    const double w = u - 2.625 / 2.75;
    return c * (7.5625 * w * w + 0.984375) + b;
}

// Runs the out-bounce backwards in time and flips it, so the bounces come at the start instead of
// the end.
double bounceIn(double t, double b, double c, double d)
{
    return c - bounceOut(d - t, 0.0, c, d) + b;
}

double bounce(int32_t kind, double t, double b, double c, double d)
{
    switch (kind) {
    case EASE_IN_BOUNCE:
        return bounceIn(t, b, c, d);
    case EASE_OUT_BOUNCE:
        return bounceOut(t, b, c, d);
    default:
        // The first half is the in-bounce at double speed, halved; the second is the out-bounce at
        // double speed, halved and lifted by c/2.
        if (t < d / 2.0)
            return bounceIn(t * 2.0, 0.0, c, d) * 0.5 + b;
        return bounceOut(t * 2.0 - d, 0.0, c, d) * 0.5 + c * 0.5 + b;
    }
}

} // namespace

int32_t easeFromName(std::string_view name)
{
    // Exact match only; index 0 is skipped, so linear and unknown names both give EASE_LINEAR.
    for (size_t i = 1; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<int32_t>(i);
    }
    return EASE_LINEAR;
}

std::string_view easeName(int32_t kind)
{
    // Out-of-range kinds report the linear entry's name.
    if (kind < 0 || kind >= EASE_COUNT)
        return kNames[EASE_LINEAR];
    return kNames[static_cast<size_t>(kind)];
}

double ease(int32_t kind, double t, double b, double c, double d, double amplitude, double period)
{
    // A zero, negative or NaN duration jumps straight to the end value.
    if (!(d > 0.0))
        return b + c;
    const double u = t / d;
    const double v = t / (d / 2.0);
    if (kind >= EASE_IN_QUAD && kind <= EASE_INOUT_QUINT) {
        // Each power has in, out and in-out in a row: offset 4 from EASE_IN_QUAD gives power 2 +
        // 4/3 = 3 and 4 % 3 = 1, so cubic out.
        const int power = 2 + (kind - EASE_IN_QUAD) / 3;
        switch ((kind - EASE_IN_QUAD) % 3) {
        case 0:
            return powerIn(power, u, b, c);
        case 1:
            return powerOut(power, u, b, c);
        default:
            return powerInOut(power, v, b, c);
        }
    }
    if (kind >= EASE_IN_EXPO && kind <= EASE_INOUT_EXPO)
        return expo(kind, t, b, c, d);
    if (kind >= EASE_IN_CIRC && kind <= EASE_INOUT_CIRC)
        return circ(kind, u, v, b, c);
    if (kind >= EASE_IN_SINE && kind <= EASE_INOUT_SINE)
        return sine(kind, u, b, c);
    if (kind >= EASE_IN_BACK && kind <= EASE_INOUT_BACK)
        return back(kind, u, v, b, c, amplitude);
    if (kind >= EASE_IN_ELASTIC && kind <= EASE_INOUT_ELASTIC)
        return elastic(kind, t, b, c, d, amplitude, period);
    if (kind >= EASE_IN_BOUNCE && kind <= EASE_INOUT_BOUNCE)
        return bounce(kind, t, b, c, d);
    // EASE_LINEAR and any kind outside every family move linearly.
    return c * u + b;
}

} // namespace velnora
