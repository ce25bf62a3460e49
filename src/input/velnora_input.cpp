/*
 * Lets the engine fix the answer to each key query with an override word per key code. update
 * clears every word after the base update, so a word set after an update lasts until the next one.
 * Each query answers from its bit when the word has OVERRIDE_SET, and otherwise from the base
 * input.
 */
#include "input/velnora_input.h"

namespace velnora {

void CVelnoraInput::update(uint32_t now)
{
    CInput::update(now);
    m_override.fill(0);
}

std::optional<bool> CVelnoraInput::overridden(int32_t key, OVERRIDE bit) const
{
    const uint8_t word = getOverride(key);
    // Without OVERRIDE_SET the other bits are ignored.
    if ((word & OVERRIDE_SET) == 0)
        return std::nullopt;
    return (word & bit) != 0;
}

// The base query runs only without an override: it would consume the wheel.
bool CVelnoraInput::isPushed(int32_t key)
{
    const auto bit = overridden(key, OVERRIDE_PUSHED);
    return bit ? *bit : CInput::isPushed(key);
}

bool CVelnoraInput::isDown(int32_t key)
{
    const auto bit = overridden(key, OVERRIDE_DOWN);
    return bit ? *bit : CInput::isDown(key);
}

bool CVelnoraInput::isPressed(int32_t key)
{
    const auto bit = overridden(key, OVERRIDE_PRESSED);
    return bit ? *bit : CInput::isPressed(key);
}

bool CVelnoraInput::isReleased(int32_t key)
{
    const auto bit = overridden(key, OVERRIDE_RELEASED);
    return bit ? *bit : CInput::isReleased(key);
}

bool CVelnoraInput::isDecided(int32_t key)
{
    const auto bit = overridden(key, OVERRIDE_DECIDED);
    return bit ? *bit : CInput::isDecided(key);
}

void CVelnoraInput::setOverride(int32_t key, uint8_t word)
{
    // Codes out of range are ignored, and reading them gives 0, which means no override.
    if (isKeyCode(key))
        m_override[static_cast<size_t>(key)] = word;
}

uint8_t CVelnoraInput::getOverride(int32_t key) const
{
    return isKeyCode(key) ? m_override[static_cast<size_t>(key)] : uint8_t(0);
}

uint8_t CVelnoraInput::overrideForState(int32_t state)
{
    // Pressed gives set, pushed, down, pressed and decided; held gives set and down only. Decided
    // follows the press-edge rule of an undriven key.
    uint8_t word = OVERRIDE_SET;
    if (state == STATE_PRESSED || state == STATE_REPEATING)
        word |= OVERRIDE_PUSHED;
    if (state >= STATE_PRESSED && state <= STATE_REPEATING)
        word |= OVERRIDE_DOWN;
    if (state == STATE_PRESSED)
        word |= OVERRIDE_PRESSED | OVERRIDE_DECIDED;
    if (state == STATE_RELEASED)
        word |= OVERRIDE_RELEASED;
    return word;
}

} // namespace velnora
