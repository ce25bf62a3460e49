#pragma once
// The first attached game controller as the engine sees it: 32 buttons, eight
// axes scaled to -1000..1000 and four point-of-view hats. Platforms scale their
// native ranges into these before handing the state over.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/key_codes.h"

namespace velnora::host {

enum CONTROLLER_AXIS : int32_t {
    AXIS_X,
    AXIS_Y,
    AXIS_Z,
    AXIS_RX,
    AXIS_RY,
    AXIS_RZ,
    AXIS_SLIDER0,
    AXIS_SLIDER1,
    AXIS_COUNT,
};

constexpr int32_t CONTROLLER_BUTTONS = 32;
constexpr int32_t CONTROLLER_HATS = 4;
constexpr int32_t AXIS_RANGE = 1000;
constexpr int32_t HAT_CENTRED = -1; // otherwise hundredths of a degree clockwise from up, 0-35999

struct CControllerState {
    std::array<bool, CONTROLLER_BUTTONS> buttons {};
    std::array<int32_t, AXIS_COUNT> axes {};
    std::array<int32_t, CONTROLLER_HATS> hats { HAT_CENTRED, HAT_CENTRED, HAT_CENTRED, HAT_CENTRED };
};

// Which axis and direction each of the codes 288-303 stands for.
struct CAxisCode {
    CONTROLLER_AXIS axis;
    bool positive;
};
constexpr std::array<CAxisCode, 16> CONTROLLER_AXIS_CODES { {
    { AXIS_X, false }, // 288
    { AXIS_Y, false }, // 289
    { AXIS_X, true }, // 290
    { AXIS_Y, true }, // 291
    { AXIS_Z, false }, // 292
    { AXIS_Z, true }, // 293
    { AXIS_RX, false }, // 294
    { AXIS_RY, false }, // 295
    { AXIS_RX, true }, // 296
    { AXIS_RY, true }, // 297
    { AXIS_RZ, false }, // 298
    { AXIS_RZ, true }, // 299
    { AXIS_SLIDER0, false }, // 300
    { AXIS_SLIDER0, true }, // 301
    { AXIS_SLIDER1, false }, // 302
    { AXIS_SLIDER1, true }, // 303
} };

// Hat codes come in the order left, up, right, down; these are the angles a
// platform reports for a hat pushed straight that way.
enum HAT_DIRECTION : int32_t { HAT_LEFT, HAT_UP, HAT_RIGHT, HAT_DOWN };
constexpr std::array<int32_t, 4> HAT_ANGLES { 27000, 0, 9000, 18000 };

} // namespace velnora::host
