/*
 * Saves and loads the sound records as one slot part through a single visitor that pairs each
 * field with its key, so writing, reading and merging always walk the same three fields. A read
 * records whether the data was damaged and which keys the file lacked, and merged fills those
 * lacking keys from the running game's records.
 */
#include "sound/tags/sound_records.h"

namespace velnora {

namespace {

// Slot keys; the engine, the message flow and the stage use others.
enum KEY : uint32_t {
    KEY_MUSIC_PLAYING = 28,
    KEY_MUSIC_RECORD = 29,
    KEY_EFFECT_RECORDS = 53,
};

template <class IO, class RECORDS> void visitRecords(IO& io, RECORDS& r)
{
    io.value(KEY_EFFECT_RECORDS, r.effects);
    io.value(KEY_MUSIC_PLAYING, r.musicPlaying);
    io.value(KEY_MUSIC_RECORD, r.music);
}

} // namespace

void CSoundSlotRecord::write(CSerializer& writer, int32_t) const
{
    CSlotWriter io(writer);
    visitRecords(io, m_records);
}

void CSoundSlotRecord::read(CSerializer& reader, int32_t)
{
    CSlotReader io(reader);
    visitRecords(io, m_records);
    // Damage stays set once any read reports it, and absent keys pile up across reads, because
    // each slot section is read separately.
    m_damaged = m_damaged || io.damaged();
    m_absent.insert(m_absent.end(), io.absent().begin(), io.absent().end());
}

CSoundRecords CSoundSlotRecord::merged(const CSoundRecords& current) const
{
    CSoundRecords records = m_records;
    keepAbsentKeys(records, current, m_absent, [](auto& io, auto& r) { visitRecords(io, r); });
    return records;
}

} // namespace velnora
