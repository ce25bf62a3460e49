#pragma once
// The engine's side of a save: its part of a slot (position and call stack,
// macro files, modes, log settings, event blocks, Lua handler names, key
// configuration), the read marks saveg.dat keeps, and the Lua handlers that
// run around a save and a load. The save manager asks for these and stores
// them without knowing their fields; loading gives them back in the order a
// slot is rebuilt: reset, apply, repair, replay under the locked status.
#include "tag/slot_record.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace velnora {

class IEngineSnapshot {
public:
    // Where the engine's keys lie in a slot, in the file's order; other
    // parts' keys come between the sections.
    enum SLOT_SECTION : int32_t {
        SECTION_MODES,  // modes, position, call stack, macro files, log
        SECTION_HIDE,   // the hidden message window
        SECTION_EVENTS, // cursor auto-hide, event blocks, Lua handler names
        SECTION_KEYS,   // the key configuration
    };
    // Script file -> the blocks already read.
    using READ_MARKS = std::map<std::string, std::set<int32_t>>;

    virtual ~IEngineSnapshot() = default;

    // The running game's part; each position keeps the block it points at,
    // so that a load can find it again in a script that changed.
    virtual std::unique_ptr<ISlotRecord> captureSlot() = 0;
    // An empty part to read a slot into.
    virtual std::unique_ptr<ISlotRecord> blankSlot() = 0;
    // The scenario returns to what boot gives it; variables, read marks and
    // loaded scripts stay, and no boot file loads.
    virtual void softReset() = 0;
    // After softReset: puts a part back; the keys its file did not hold
    // keep the values the reset gave them.
    virtual void applySlot(ISlotRecord& record) = 0;
    // Finds each restored position again in a script that changed since the
    // save, with a log line either way.
    virtual void repairPositions() = 0;
    // The locked status while a loaded slot's records are replayed;
    // unlocking runs on.
    virtual void lockStatus(bool locked) = 0;

    virtual READ_MARKS readMarks() const = 0;
    virtual void setReadMarks(const READ_MARKS& marks) = 0;

    // The game's save and load handlers with the slot's file name; one that
    // fails is reported and unregistered.
    virtual void onSave(const std::string& fileName) = 0;
    virtual void onLoad(const std::string& fileName) = 0;
};

} // namespace velnora
