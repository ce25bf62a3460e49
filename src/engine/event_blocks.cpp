/*
 * Maps seton and delon tag names to engine event kinds, and moves the event blocks into and out of
 * a saved-game part. One fixed array holds a block per kind. captureSlot and applySlot split it
 * into the first ten kinds, the window-button block and the direction-change block, and copy the
 * three key maps whole.
 */
#include "engine/event_blocks.h"

#include <algorithm>
#include <utility>

namespace velnora {

namespace {

constexpr std::pair<std::string_view, CEventBlocks::KIND> kSuffixes[] = {
    { "automodein", CEventBlocks::AUTOMODE_IN },
    { "automodeout", CEventBlocks::AUTOMODE_OUT },
    { "commandskipin", CEventBlocks::COMMANDSKIP_IN },
    { "commandskipout", CEventBlocks::COMMANDSKIP_OUT },
    { "controlskipin", CEventBlocks::CONTROLSKIP_IN },
    { "controlskipout", CEventBlocks::CONTROLSKIP_OUT },
    { "hidein", CEventBlocks::HIDE_IN },
    { "hideout", CEventBlocks::HIDE_OUT },
    { "backlogin", CEventBlocks::BACKLOG_IN },
    { "backlogout", CEventBlocks::BACKLOG_OUT },
    { "windowbutton", CEventBlocks::WINDOW_BUTTON },
    { "dirchg", CEventBlocks::DIRECTION_CHANGE },
};

} // namespace

std::optional<CEventBlocks::KIND> CEventBlocks::kindOfTag(std::string_view tagName)
{
    // Both prefixes are five characters long: "setonhidein" leaves "hidein", which maps to
    // HIDE_IN, while an unlisted suffix, such as a layer event's, gives nullopt.
    if (tagName.starts_with("seton") || tagName.starts_with("delon"))
        tagName.remove_prefix(5);
    else
        return std::nullopt;
    for (const auto& [suffix, kind] : kSuffixes)
        if (tagName == suffix)
            return kind;
    return std::nullopt;
}

void CEventBlocks::clear()
{
    // Resets every block of the array to an empty one.
    m_blocks = {};
    m_windowButtons.clear();
    m_pushed.clear();
    m_pushedRepeat.clear();
}

CEventBlocks::CSlotPart CEventBlocks::captureSlot() const
{
    CSlotPart part;
    part.pushedKeys = m_pushed;
    part.pushedKeysRepeat = m_pushedRepeat;
    // Copies indices 0 to 9, automatic mode in through backlog out; the two later kinds go into
    // their own fields.
    std::copy_n(m_blocks.begin(), part.engineEvents.size(), part.engineEvents.begin());
    part.windowButtons = m_windowButtons;
    part.windowButton = m_blocks[WINDOW_BUTTON];
    part.directionChange = m_blocks[DIRECTION_CHANGE];
    return part;
}

void CEventBlocks::applySlot(const CSlotPart& part)
{
    m_pushed = part.pushedKeys;
    m_pushedRepeat = part.pushedKeysRepeat;
    std::copy(part.engineEvents.begin(), part.engineEvents.end(), m_blocks.begin());
    m_windowButtons = part.windowButtons;
    m_blocks[WINDOW_BUTTON] = part.windowButton;
    m_blocks[DIRECTION_CHANGE] = part.directionChange;
}

} // namespace velnora
