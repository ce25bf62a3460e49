#pragma once
// What a saved game needs to bring the sound back: the last looping music
// block with whether music plays, and per effect slot its last looping
// block (an empty block for a one-shot effect). Only the tags and a load
// change them: recreating the sound leaves them as they are.
#include "script/script_block.h"
#include "tag/slot_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

struct CSoundRecords {
    CScriptBlock music;
    bool musicPlaying = false;
    std::map<std::string, CScriptBlock> effects;
};

// The records as a slot part.
class CSoundSlotRecord final : public ISlotRecord {
public:
    CSoundSlotRecord() = default;
    explicit CSoundSlotRecord(CSoundRecords records)
        : m_records(std::move(records))
    {
    }

    void write(CSerializer& writer, int32_t section) const override;
    void read(CSerializer& reader, int32_t section) override;
    bool damaged() const override { return m_damaged; }

    // The keys the file held, the others taken from `current`.
    CSoundRecords merged(const CSoundRecords& current) const;

private:
    CSoundRecords m_records;
    bool m_damaged = false;
    std::vector<uint32_t> m_absent;
};

} // namespace velnora
