/*
 * Writes and reads the engine's part of a saved game one section at a time, giving each field of
 * the interpreter, mode, log and event-block parts a fixed numeric key. One template,
 * visitSection, serves both CSlotWriter and CSlotReader, so a write and a read walk the same keys
 * in the same order. The key configuration section skips that template and serializes the shared
 * key-config object directly. Each read adds to a sticky damaged flag and a list of the keys the
 * file lacked, and keepAbsentKeys later fills those keys from a reset record. dropBlocks removes
 * the script blocks a filter rejects from the queues, the call stack and the event tables.
 */
#include "engine/engine_slot.h"

#include "tag/engine_snapshot.h"

#include <algorithm>

namespace velnora {

namespace {

// The engine's slot keys. The message flow, the backlog, the stage, the
// sound and the variables take others of the same space; fields the file
// layout does not list take keys of their own from 100 on, never reused.
enum KEY : uint32_t {
    // A key's number is what the file stores, so renumbering one makes the field read as absent
    // from existing saves.
    KEY_AUTO_ALLOWED = 1,
    KEY_SKIP_ENABLED = 2,
    KEY_CARET = 3,
    KEY_CALL_STACK = 4,
    KEY_AUTOSAVE = 5,
    KEY_RCLICK_ALLOWED = 6,
    KEY_RCLICK_MODE = 7,
    KEY_RCLICK_NESTING = 8,
    KEY_DEBUG_MODE = 9,
    KEY_HIDE_ALLOWED = 15,
    KEY_HIDE_LAYERS = 16,
    KEY_AUTO_INDICATORS = 19,
    KEY_DIRECTION_CHANGE = 33,
    KEY_LUA_ENTER_FRAME = 34,
    KEY_AUTO_VOICES = 35,
    KEY_MACRO_FILES = 36,
    KEY_LUA_CLICK_WAIT_IN = 38,
    KEY_DEBUG_LEVEL = 39,
    KEY_ENGINE_EVENTS = 40, // to 49
    KEY_LUA_CLICK_WAIT_OUT = 50,
    KEY_RCLICK_FILE = 51,
    KEY_PUSHED_KEYS = 56,
    KEY_STOP_BY_CLICK = 57,
    KEY_STOP_BY_STOP = 58,
    KEY_KEY_CONFIG = 65,
    KEY_SKIP_UNREAD = 68,
    KEY_LUA_SAVE = 69,
    KEY_LUA_LOAD = 70,
    KEY_READ_MARKING = 71,
    KEY_AUTO_ON = 72,
    KEY_COMMAND_SKIP = 73,
    KEY_CONTROL_SKIP = 74,
    KEY_WINDOW_BUTTON = 77,
    KEY_PUSHED_KEYS_REPEAT = 78,
    KEY_AUTO_HIDE = 79,
    KEY_LUA_DEBUG_SKIP_OUT = 80,
    KEY_AVOID_IMAGE = 81,
    KEY_AVOID_WINDOW_BUTTON = 82,
    KEY_WINDOW_BUTTONS = 83,
    KEY_LUA_INPUT = 84,
};

// The plain keys of one section, in the file's order (the key
// configuration reads itself).
template <class IO, class SLOT> void visitSection(IO& io, SLOT& s, int32_t section)
{
    // SLOT is const CEngineSlot when writing and non-const when reading, so one body serves both
    // directions.
    auto& m = s.modes;
    switch (section) {
    case IEngineSnapshot::SECTION_MODES:
        io.value(KEY_AUTO_ALLOWED, m.autoAllowed);
        io.value(KEY_AUTO_ON, m.autoOn);
        io.value(KEY_AUTO_INDICATORS, m.autoIndicators);
        io.value(KEY_SKIP_ENABLED, m.skipEnabled);
        io.value(KEY_COMMAND_SKIP, m.commandSkip);
        io.value(KEY_CONTROL_SKIP, m.controlSkip);
        io.value(KEY_MACRO_FILES, s.interpreter.macroFiles);
        io.value(KEY_READ_MARKING, m.readMarking);
        io.value(KEY_CARET, s.interpreter.caret);
        io.value(KEY_CALL_STACK, s.interpreter.callStack);
        io.value(KEY_RCLICK_ALLOWED, m.rclickAllowed);
        io.value(KEY_RCLICK_FILE, m.rclickFile);
        io.value(KEY_RCLICK_MODE, m.rclickMode);
        io.value(KEY_RCLICK_NESTING, m.rclickNesting);
        io.value(KEY_AUTOSAVE, m.autoSaveMode);
        io.value(KEY_DEBUG_MODE, s.log.mode);
        io.value(KEY_DEBUG_LEVEL, s.log.level);
        io.value(KEY_STOP_BY_CLICK, m.stopByClick);
        io.value(KEY_STOP_BY_STOP, m.stopByStop);
        io.value(KEY_AUTO_VOICES, m.autoVoices);
        io.value(KEY_SKIP_UNREAD, m.skipUnread);
        io.value(KEY_AVOID_IMAGE, m.avoidImage);
        io.value(KEY_AVOID_WINDOW_BUTTON, m.avoidWindowButton);
        break;
    case IEngineSnapshot::SECTION_HIDE:
        io.value(KEY_HIDE_ALLOWED, m.hideAllowed);
        io.value(KEY_HIDE_LAYERS, m.hideLayers);
        break;
    case IEngineSnapshot::SECTION_EVENTS: {
        io.value(KEY_AUTO_HIDE, m.autoHideTimeout);
        auto& e = s.events;
        io.value(KEY_PUSHED_KEYS, e.pushedKeys);
        io.value(KEY_PUSHED_KEYS_REPEAT, e.pushedKeysRepeat);
        // The ten blocks from automatic mode in through backlog out take keys 40 to 49 by their
        // index: BACKLOG_OUT, index 9, is stored under 49, just below KEY_LUA_CLICK_WAIT_OUT.
        for (uint32_t i = 0; i < e.engineEvents.size(); ++i)
            io.value(KEY_ENGINE_EVENTS + i, e.engineEvents[i]);
        io.value(KEY_WINDOW_BUTTONS, e.windowButtons);
        io.value(KEY_WINDOW_BUTTON, e.windowButton);
        io.value(KEY_DIRECTION_CHANGE, e.directionChange);
        const uint32_t luaKeys[] = { KEY_LUA_ENTER_FRAME, KEY_LUA_CLICK_WAIT_IN, KEY_LUA_CLICK_WAIT_OUT, KEY_LUA_SAVE,
                                     KEY_LUA_LOAD,        KEY_LUA_INPUT,         KEY_LUA_DEBUG_SKIP_OUT };
        // luaHandlers[i] is stored under luaKeys[i], so the two lists pair by position, and the
        // loop relies on luaHandlers holding no more than the seven keys listed.
        for (size_t i = 0; i < m.luaHandlers.size(); ++i)
            io.value(luaKeys[i], m.luaHandlers[i]);
        break;
    }
    default:
        break;
    }
}

// Walks only the three plain sections, so the key configuration is never part of what
// keepAbsentKeys copies.
void visitAll(auto& io, auto& s)
{
    for (int32_t section : { IEngineSnapshot::SECTION_MODES, IEngineSnapshot::SECTION_HIDE,
                             IEngineSnapshot::SECTION_EVENTS })
        visitSection(io, s, section);
}

} // namespace

// Only this constructor creates a key configuration; a default-built slot keeps it null, so write
// then skips it and read leaves it null.
CEngineSlot::CEngineSlot(CInputBase& input)
    : keyConfig(std::make_shared<CVelnoraKeyConfig>(input))
{
}

void CEngineSlot::write(CSerializer& writer, int32_t section) const
{
    if (section == IEngineSnapshot::SECTION_KEYS) {
        if (keyConfig)
            writer.write(KEY_KEY_CONFIG, *keyConfig);
        return;
    }
    CSlotWriter io(writer);
    visitSection(io, *this, section);
}

void CEngineSlot::read(CSerializer& reader, int32_t section)
{
    if (section == IEngineSnapshot::SECTION_KEYS) {
        // A key configuration the file lacks or fails to hold is dropped to null, which callers
        // read as the slot not having one.
        if (keyConfig && !reader.read(KEY_KEY_CONFIG, *keyConfig))
            keyConfig.reset();
        return;
    }
    CSlotReader io(reader);
    visitSection(io, *this, section);
    // Damage from any section stays set, and the absent keys of every section read so far pile up
    // in m_absent.
    m_damaged = m_damaged || io.damaged();
    m_absent.insert(m_absent.end(), io.absent().begin(), io.absent().end());
}

void CEngineSlot::keepAbsentKeys(const CEngineSlot& reset)
{
    // The helper walks every plain key of both records through visitAll and copies from reset only
    // the keys listed in m_absent.
    velnora::keepAbsentKeys(*this, reset, m_absent, [](auto& io, auto& s) { visitAll(io, s); });
}

void CEngineSlot::dropBlocks(const BLOCK_FILTER& drop)
{
    // Queued blocks run before the script goes on, also after a return.
    auto dropQueued = [&drop](CCaret& caret) {
        // The filter gets a description of where the block sits, next to the block itself.
        std::erase_if(caret.pending, [&drop](const CScriptBlock& block) { return drop(block, "a queued block"); });
    };
    dropQueued(interpreter.caret);
    for (CCaret& caret : interpreter.callStack)
        dropQueued(caret);

    // These maps hold their blocks as the entry's second member, and a rejected entry is erased
    // together with its key.
    for (auto* blocks : { &events.pushedKeys, &events.pushedKeysRepeat, &events.windowButtons })
        std::erase_if(*blocks, [&drop](const auto& entry) { return drop(entry.second, "an event block"); });
    // The fixed event slots cannot be erased, so a rejected one becomes an empty block, just as
    // CEventBlocks::remove leaves it.
    auto dropEvent = [&drop](CScriptBlock& block) {
        if (drop(block, "an event block"))
            block = CScriptBlock();
    };
    for (CScriptBlock& block : events.engineEvents)
        dropEvent(block);
    dropEvent(events.windowButton);
    dropEvent(events.directionChange);
}

} // namespace velnora
