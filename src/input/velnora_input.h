#pragma once
// The engine's input: the host input plus a per-frame override word per key
// that Lua sets, which the queries report instead of the real state.
#include <array>

#include "input/input.h"

namespace velnora {

class CVelnoraInput : public CInput {
public:
    enum OVERRIDE : uint8_t {
        OVERRIDE_SET = 1 << 0,
        OVERRIDE_PUSHED = 1 << 1,
        OVERRIDE_DOWN = 1 << 2,
        OVERRIDE_PRESSED = 1 << 3,
        OVERRIDE_RELEASED = 1 << 4,
        OVERRIDE_DECIDED = 1 << 5,
    };

    using CInput::CInput;

    // Runs the input's update, then clears every override word.
    void update(uint32_t now) override;
    bool isPushed(int32_t key) override;
    bool isDown(int32_t key) override;
    bool isPressed(int32_t key) override;
    bool isReleased(int32_t key) override;
    bool isDecided(int32_t key) override;

    // A word without OVERRIDE_SET removes the override. Keys outside 0-319
    // are ignored.
    void setOverride(int32_t key, uint8_t word);
    uint8_t getOverride(int32_t key) const;
    // The word that makes a key read as being in `state` (a STATE value).
    static uint8_t overrideForState(int32_t state);

private:
    // Nullopt when the key has no override; the bit otherwise.
    std::optional<bool> overridden(int32_t key, OVERRIDE bit) const;

    std::array<uint8_t, KEY_CODE_COUNT> m_override {};
};

} // namespace velnora
