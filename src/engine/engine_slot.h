#pragma once
// The engine's part of a saved game as plain values: what the interpreter,
// the modes, the log and the event blocks each capture, and the key
// configuration. It lists the engine's slot keys and their places in the
// file (IEngineSnapshot::SLOT_SECTION).
#include "engine/engine_log.h"
#include "engine/event_blocks.h"
#include "engine/interpreter.h"
#include "engine/modes.h"
#include "input/key_config.h"
#include "tag/slot_record.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velnora {

class CEngineSlot final : public ISlotRecord {
public:
    CEngineSlot() = default;
    // A part to read a slot into: its key configuration reads into one of
    // its own, on `input`, which must outlive it.
    explicit CEngineSlot(CInputBase& input);

    void write(CSerializer& writer, int32_t section) const override;
    void read(CSerializer& reader, int32_t section) override;
    bool damaged() const override { return m_damaged; }
    // Queued blocks and event blocks.
    void dropBlocks(const BLOCK_FILTER& drop) override;

    // Gives each key the file did not hold the value it has in `reset`.
    void keepAbsentKeys(const CEngineSlot& reset);
    bool hasAbsentKeys() const { return !m_absent.empty(); }

    CInterpreter::CSlotPart interpreter;
    CModes::CSlotPart modes;
    CEngineLog::CSlotPart log;
    CEventBlocks::CSlotPart events;
    // Null when a slot read did not hold it.
    std::shared_ptr<CVelnoraKeyConfig> keyConfig;

private:
    bool m_damaged = false;
    std::vector<uint32_t> m_absent;
};

} // namespace velnora
