/*
 * Checks every easing function against values worked out by hand at five points of the unit range.
 * It then checks that each one scales as b + c·f(t/d), that the special-cased endpoints are exact,
 * and how the elastic amplitude and period and the back overshoot arguments act. Name lookup is
 * case-sensitive, and unknown names and codes act as linear. A zero duration jumps straight to b +
 * c. The table kRows feeds most of the tests, so a row added or changed there reaches all of them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "tween/easing.h"

namespace velnora {
namespace {

// Values at u = 0, 0.25, 0.5, 0.75, 1 with b = 0, c = 1, d = 1, worked out
// from the formulas (elastic: p = 0.3 or 0.45, s = p/4, a = c).
struct EaseRow {
    int32_t ease;
    std::array<double, 5> values;
};

// Needed by in-out elastic at u = 0.25. There the doubled time is 0.5, so t - 1 = -0.5, with p =
// 0.45 and s = p/4 = 0.1125. The sine argument (-0.5 - 0.1125)·2π/0.45 works out to -(2 + 13/18)π.
// With the factor -0.5·2^-5 the value becomes sin(13π/18)/64.
const double kSin130 = std::sin(13.0 * std::numbers::pi / 18.0);

// Each row names its own kind, so the order of the rows does not matter to the tests.
const EaseRow kRows[] = {
    { EASE_LINEAR, { 0, 0.25, 0.5, 0.75, 1 } },
    { EASE_IN_QUAD, { 0, 0.0625, 0.25, 0.5625, 1 } },
    { EASE_OUT_QUAD, { 0, 0.4375, 0.75, 0.9375, 1 } },
    { EASE_INOUT_QUAD, { 0, 0.125, 0.5, 0.875, 1 } },
    { EASE_IN_CUBIC, { 0, 0.015625, 0.125, 0.421875, 1 } },
    { EASE_OUT_CUBIC, { 0, 0.578125, 0.875, 0.984375, 1 } },
    { EASE_INOUT_CUBIC, { 0, 0.0625, 0.5, 0.9375, 1 } },
    { EASE_IN_QUART, { 0, 0.00390625, 0.0625, 0.31640625, 1 } },
    { EASE_OUT_QUART, { 0, 0.68359375, 0.9375, 0.99609375, 1 } },
    { EASE_INOUT_QUART, { 0, 0.03125, 0.5, 0.96875, 1 } },
    { EASE_IN_QUINT, { 0, 0.0009765625, 0.03125, 0.2373046875, 1 } },
    { EASE_OUT_QUINT, { 0, 0.7626953125, 0.96875, 0.9990234375, 1 } },
    { EASE_INOUT_QUINT, { 0, 0.015625, 0.5, 0.984375, 1 } },
    { EASE_IN_EXPO, { 0, std::pow(2.0, -7.5), 0.03125, std::pow(2.0, -2.5), 1 } },
    { EASE_OUT_EXPO, { 0, 1 - std::pow(2.0, -2.5), 0.96875, 1 - std::pow(2.0, -7.5), 1 } },
    { EASE_INOUT_EXPO, { 0, 0.015625, 0.5, 0.984375, 1 } },
    { EASE_IN_CIRC, { 0, 1 - std::sqrt(15.0) / 4, 1 - std::sqrt(3.0) / 2, 1 - std::sqrt(7.0) / 4, 1 } },
    { EASE_OUT_CIRC, { 0, std::sqrt(7.0) / 4, std::sqrt(3.0) / 2, std::sqrt(15.0) / 4, 1 } },
    { EASE_INOUT_CIRC, { 0, (1 - std::sqrt(3.0) / 2) / 2, 0.5, (1 + std::sqrt(3.0) / 2) / 2, 1 } },
    { EASE_IN_SINE, { 0, 1 - std::cos(std::numbers::pi / 8), 1 - std::sqrt(0.5), 1 - std::cos(3 * std::numbers::pi / 8), 1 } },
    { EASE_OUT_SINE, { 0, std::sin(std::numbers::pi / 8), std::sqrt(0.5), std::sin(3 * std::numbers::pi / 8), 1 } },
    { EASE_INOUT_SINE, { 0, (1 - std::sqrt(0.5)) / 2, 0.5, (1 + std::sqrt(0.5)) / 2, 1 } },
    { EASE_IN_BACK, { 0, -0.0641365625, -0.0876975, 0.1825903125, 1 } },
    { EASE_OUT_BACK, { 0, 0.8174096875, 1.0876975, 1.0641365625, 1 } },
    { EASE_INOUT_BACK, { 0, -0.09968184375, 0.5, 1.09968184375, 1 } },
    { EASE_IN_ELASTIC, { 0, -std::pow(2.0, -7.5), -0.015625, std::pow(2.0, -3.5), 1 } },
    { EASE_OUT_ELASTIC, { 0, 1 - std::pow(2.0, -3.5), 1.015625, 1 + std::pow(2.0, -7.5), 1 } },
    { EASE_INOUT_ELASTIC, { 0, kSin130 / 64, 0.5, 1 - kSin130 / 64, 1 } },
    { EASE_IN_BOUNCE, { 0, 0.02734375, 0.234375, 0.52734375, 1 } },
    { EASE_OUT_BOUNCE, { 0, 0.47265625, 0.765625, 0.97265625, 1 } },
    { EASE_INOUT_BOUNCE, { 0, 0.1171875, 0.5, 0.8828125, 1 } },
};

TEST(Easing, KnownPointsOfEveryFunction)
{
    // The row count must equal EASE_COUNT, so a kind added without a row fails here. A kind listed
    // twice with another missing would still pass this count.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(EASE_COUNT));
    const double points[] = { 0, 0.25, 0.5, 0.75, 1 };
    for (const EaseRow& row : kRows) {
        for (size_t i = 0; i < 5; ++i) {
            // Arguments are kind, t, b, c, d. With b = 0, c = 1 and d = 1 the result is f(u)
            // itself, within 1e-12.
            EXPECT_NEAR(ease(row.ease, points[i], 0, 1, 1), row.values[i], 1e-12)
                << easeName(row.ease) << " at " << points[i];
        }
    }
}

TEST(Easing, ScalesWithStartChangeAndDuration)
{
    // Every function is b + c * f(t/d) when the defaults are used.
    for (const EaseRow& row : kRows) {
        for (size_t i = 0; i < 5; ++i) {
            // t = 0, 250, …, 1000 with d = 1000 gives the same five fractions as the table, so the
            // expected value is 10 - 40·f.
            const double t = 250.0 * static_cast<double>(i);
            EXPECT_NEAR(ease(row.ease, t, 10, -40, 1000), 10 - 40 * row.values[i], 1e-9)
                << easeName(row.ease) << " at " << t;
        }
    }
}

TEST(Easing, EndpointsAreExact)
{
    // The special cases of expo, elastic and bounce land exactly on b + c.
    for (int32_t kind : { EASE_OUT_EXPO, EASE_INOUT_EXPO, EASE_IN_ELASTIC, EASE_OUT_ELASTIC,
                          EASE_INOUT_ELASTIC, EASE_OUT_BOUNCE, EASE_INOUT_BOUNCE }) {
        // At t = d the result must be exactly 3 + 5 = 8, and at t = 0 exactly 3. These are
        // compared with EXPECT_EQ, not within a tolerance.
        EXPECT_EQ(ease(kind, 700, 3, 5, 700), 8.0) << easeName(kind);
        EXPECT_EQ(ease(kind, 0, 3, 5, 700), 3.0) << easeName(kind);
    }
}

TEST(Easing, ElasticAmplitudeAndPeriod)
{
    // a >= |c|: s = p/(2 pi) asin(c/a); with a = 2, c = 1, p = 1: s = 1/12.
    const double s = 1.0 / 12.0;
    const double expected = -(2 * std::pow(2.0, -5.0) * std::sin((-0.5 - s) * 2 * std::numbers::pi));
    // For elastic, the two arguments after d are the amplitude and the period.
    EXPECT_NEAR(ease(EASE_IN_ELASTIC, 0.5, 0, 1, 1, 2.0, 1.0), expected, 1e-12);
    // An amplitude below |c| falls back to a = c, s = p/4.
    EXPECT_NEAR(ease(EASE_IN_ELASTIC, 0.5, 0, 3, 1, 2.0, 0.0), 3 * -0.015625, 1e-12);
}

TEST(Easing, BackOvershootParameter)
{
    // s = 1: in at 0.5 is 0.25 * (2 * 0.5 - 1) = 0.
    EXPECT_NEAR(ease(EASE_IN_BACK, 0.5, 0, 1, 1, 1.0), 0.0, 1e-15);
}

TEST(Easing, NamesAndUnknownValues)
{
    // Names match exactly. The upper-case spelling and the empty string are not found and give
    // EASE_LINEAR, the same as "linear" itself.
    EXPECT_EQ(easeFromName("easein_quad"), EASE_IN_QUAD);
    EXPECT_EQ(easeFromName("easeinout_bounce"), EASE_INOUT_BOUNCE);
    EXPECT_EQ(easeFromName(""), EASE_LINEAR);
    EXPECT_EQ(easeFromName("EASEIN_QUAD"), EASE_LINEAR);
    EXPECT_EQ(easeFromName("linear"), EASE_LINEAR);
    // Codes outside the enum, above it or negative, also act as linear and give 0.5 at the
    // midpoint.
    EXPECT_EQ(ease(99, 0.5, 0, 1, 1), 0.5);
    EXPECT_EQ(ease(-1, 0.5, 0, 1, 1), 0.5);
}

TEST(Easing, ZeroDurationGivesTheEnd)
{
    // With d = 0, every kind returns b + c = 5 straight away.
    for (const EaseRow& row : kRows)
        EXPECT_EQ(ease(row.ease, 0, 2, 3, 0), 5.0) << easeName(row.ease);
}

} // namespace
} // namespace velnora
