#pragma once
// The engine's event blocks: copies of the seton tags that set them, one per
// engine event, the window-button blocks and the pushed-key blocks.
#include "script/script_block.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace velnora {

class CEventBlocks {
public:
    enum KIND : int32_t {
        AUTOMODE_IN,
        AUTOMODE_OUT,
        COMMANDSKIP_IN,
        COMMANDSKIP_OUT,
        CONTROLSKIP_IN,
        CONTROLSKIP_OUT,
        HIDE_IN,
        HIDE_OUT,
        BACKLOG_IN,
        BACKLOG_OUT,
        WINDOW_BUTTON, // the default window-button block
        DIRECTION_CHANGE,
        KIND_COUNT,
    };
    using KEY_MAP = std::map<int32_t, CScriptBlock>;

    // The kind a set or del tag name addresses ("setonhidein", "delondirchg"),
    // nullopt for the layer events and unknown names.
    static std::optional<KIND> kindOfTag(std::string_view tagName);

    const CScriptBlock& block(KIND kind) const { return m_blocks[kind]; }
    void set(KIND kind, CScriptBlock block) { m_blocks[kind] = std::move(block); }
    void remove(KIND kind) { m_blocks[kind] = CScriptBlock(); }

    KEY_MAP& windowButtons() { return m_windowButtons; }
    KEY_MAP& pushedKeys(bool repeat) { return repeat ? m_pushedRepeat : m_pushed; }
    const KEY_MAP& windowButtons() const { return m_windowButtons; }
    const KEY_MAP& pushedKeys(bool repeat) const { return repeat ? m_pushedRepeat : m_pushed; }

    void clear();

    // Their part of a saved game: every block of the engine events and of
    // the window buttons and pushed keys.
    struct CSlotPart {
        KEY_MAP pushedKeys;
        KEY_MAP pushedKeysRepeat;
        std::array<CScriptBlock, WINDOW_BUTTON> engineEvents; // automatic mode in ... backlog out
        KEY_MAP windowButtons;
        CScriptBlock windowButton;
        CScriptBlock directionChange;
    };
    CSlotPart captureSlot() const;
    void applySlot(const CSlotPart& part);

private:
    std::array<CScriptBlock, KIND_COUNT> m_blocks;
    KEY_MAP m_windowButtons;
    KEY_MAP m_pushed;
    KEY_MAP m_pushedRepeat;
};

} // namespace velnora
