#pragma once
// The 31 easing functions: t elapsed, b start, c change, d duration. u = t/d;
// the in-out forms use v = t/(d/2).
#include <cstdint>
#include <string_view>

namespace velnora {

enum EASE : int32_t {
    EASE_LINEAR = 0,
    EASE_IN_QUAD, EASE_OUT_QUAD, EASE_INOUT_QUAD,
    EASE_IN_CUBIC, EASE_OUT_CUBIC, EASE_INOUT_CUBIC,
    EASE_IN_QUART, EASE_OUT_QUART, EASE_INOUT_QUART,
    EASE_IN_QUINT, EASE_OUT_QUINT, EASE_INOUT_QUINT,
    EASE_IN_EXPO, EASE_OUT_EXPO, EASE_INOUT_EXPO,
    EASE_IN_CIRC, EASE_OUT_CIRC, EASE_INOUT_CIRC,
    EASE_IN_SINE, EASE_OUT_SINE, EASE_INOUT_SINE,
    EASE_IN_BACK, EASE_OUT_BACK, EASE_INOUT_BACK,
    EASE_IN_ELASTIC, EASE_OUT_ELASTIC, EASE_INOUT_ELASTIC,
    EASE_IN_BOUNCE, EASE_OUT_BOUNCE, EASE_INOUT_BOUNCE,
    EASE_COUNT
};

// "easein_quad" ... "easeinout_bounce"; any other name is linear.
int32_t easeFromName(std::string_view name);
std::string_view easeName(int32_t ease);

// amplitude is the elastic amplitude or the back overshoot, period the
// elastic period; 0 selects the defaults. An unknown number is linear; a
// duration of 0 or less gives the end value.
double ease(int32_t kind, double t, double b, double c, double d, double amplitude = 0.0,
            double period = 0.0);

} // namespace velnora
