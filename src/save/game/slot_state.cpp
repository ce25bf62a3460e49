/*
 * Reads and writes a slot's own fields by key, and walks the whole slot file in one fixed order
 * that interleaves those fields with the engine's sections, the sound's records, the variables and
 * the backlog. visitSection is a template over the IO object, so one list of key-to-field pairs
 * serves writing, reading and keepAbsentKeys alike. writeSlotState and readSlotState both loop
 * over kFileOrder, so what one writes the other reads back in the same sequence. Reading also
 * records which own keys were missing and reports damage from any part.
 */
#include "save/game/slot_state.h"

#include "tag/engine_snapshot.h"
#include "text/backlog/back_log.h"
#include "vars/velnora_variables.h"

namespace velnora {

namespace {

// The slot keys of the message flow, the backlog, the stage and the
// variables. The engine's and the sound's records take others of the same
// space; fields the file layout does not list take keys of their own from
// 100 on, never reused.
enum KEY : uint32_t {
    KEY_MESSAGE_LAYER = 11,
    KEY_LAYER_STACK = 12,
    KEY_TWEENS_IN = 13,
    KEY_TWEENS_OUT = 14,
    KEY_BACKLOG_ALLOWED = 17,
    KEY_GLYPHS = 18,
    KEY_BACKLOG_ICONS = 20,
    KEY_PAGES = 24,
    KEY_PAGE_FONTS = 25,
    KEY_LAYER_HISTORY = 26,
    KEY_VARIABLES = 30,
    KEY_BACKLOG = 31,
    KEY_BACKLOG_HIDDEN_LAYERS = 37,
    KEY_BACKLOG_WRITE_DEFAULT = 52,
    KEY_TWEENS_SHOW = 59,
    KEY_TWEENS_HIDE = 60,
    KEY_BACKLOG_INCLUDE_FONTS = 61,
    KEY_BACKLOG_LAYER = 62,
    KEY_DEFAULT_FONT = 63,
    KEY_LAYERED = 64,
    KEY_CURRENT_PROHIBIT = 66,
    KEY_PENDING_PROHIBIT = 67,
    KEY_CURRENT_INDENT = 75,
    KEY_PENDING_INDENT = 76,
};

// The sections of this file's keys.
enum SECTION : int32_t { SECTION_MESSAGES, SECTION_BACKLOG, SECTION_RECORDS, SECTION_LAYERED };

// Who writes which section, in the file's order.
enum PART { PART_OWN, PART_ENGINE, PART_SOUND, PART_VARIABLES, PART_BACKLOG };
// Both writeSlotState and readSlotState loop over this table, which keeps their order the same.
// Moving or inserting an entry changes where every later section sits in the file. The section of
// a PART_ENGINE entry is the engine's own number; entries for the sound, variables and backlog
// carry 0.
constexpr struct {
    PART part;
    int32_t section;
} kFileOrder[] = {
    { PART_ENGINE, IEngineSnapshot::SECTION_MODES },
    { PART_OWN, SECTION_MESSAGES },
    { PART_ENGINE, IEngineSnapshot::SECTION_HIDE },
    { PART_OWN, SECTION_BACKLOG },
    { PART_ENGINE, IEngineSnapshot::SECTION_EVENTS },
    { PART_OWN, SECTION_RECORDS },
    { PART_SOUND, 0 },
    { PART_ENGINE, IEngineSnapshot::SECTION_KEYS },
    { PART_VARIABLES, 0 },
    { PART_OWN, SECTION_LAYERED },
    { PART_BACKLOG, 0 },
};

// The same io.value(key, field) call writes the field with a CSlotWriter and fills it with a
// CSlotReader, so adding a field here adds it to both directions at once. A section number not
// listed falls to default and touches nothing.
template <class IO, class STATE> void visitSection(IO& io, STATE& s, int32_t section)
{
    switch (section) {
    case SECTION_MESSAGES:
        io.value(KEY_MESSAGE_LAYER, s.messageLayer);
        io.value(KEY_LAYER_STACK, s.layerStack);
        io.value(KEY_DEFAULT_FONT, s.defaultFont);
        // The indexes 0 to 3 follow the in, out, show, hide order of CSlotState::textTweens, which
        // is also the index into a layer record's tweens in captureSlot.
        io.value(KEY_TWEENS_IN, s.textTweens[0]);
        io.value(KEY_TWEENS_OUT, s.textTweens[1]);
        io.value(KEY_TWEENS_SHOW, s.textTweens[2]);
        io.value(KEY_TWEENS_HIDE, s.textTweens[3]);
        break;
    case SECTION_BACKLOG:
        io.value(KEY_BACKLOG_LAYER, s.backlogSettings.layer);
        io.value(KEY_BACKLOG_WRITE_DEFAULT, s.backlogSettings.writeDefault);
        io.value(KEY_BACKLOG_INCLUDE_FONTS, s.backlogSettings.includeFonts);
        io.value(KEY_BACKLOG_ALLOWED, s.backlogSettings.allowed);
        io.value(KEY_BACKLOG_HIDDEN_LAYERS, s.backlogSettings.hiddenLayers);
        io.value(KEY_BACKLOG_ICONS, s.backlogIcons);
        io.value(KEY_GLYPHS, s.glyphs);
        break;
    case SECTION_RECORDS:
        io.value(KEY_PAGES, s.pages);
        io.value(KEY_PAGE_FONTS, s.pageFonts);
        io.value(KEY_CURRENT_PROHIBIT, s.currentProhibit);
        io.value(KEY_PENDING_PROHIBIT, s.pendingProhibit);
        io.value(KEY_CURRENT_INDENT, s.currentIndent);
        io.value(KEY_PENDING_INDENT, s.pendingIndent);
        io.value(KEY_LAYER_HISTORY, s.layerHistory);
        break;
    case SECTION_LAYERED:
        io.value(KEY_LAYERED, s.layered);
        break;
    default:
        break;
    }
}

// Visits only this file's own sections, with no engine, sound, variables or backlog part;
// keepAbsentKeys uses it as the walker over this file's keys.
void visitAll(auto& io, auto& s)
{
    for (int32_t section : { SECTION_MESSAGES, SECTION_BACKLOG, SECTION_RECORDS, SECTION_LAYERED })
        visitSection(io, s, section);
}

} // namespace

// The variables are always written. The backlog is written only when a pointer is given, and the
// engine and sound records only when the state holds them.
void writeSlotState(CSerializer& writer, const CSlotState& state, const CVelnoraVariables& variables,
                    const CBackLog* backlog)
{
    CSlotWriter io(writer);
    for (const auto& [part, section] : kFileOrder) {
        switch (part) {
        case PART_OWN:
            visitSection(io, state, section);
            break;
        case PART_ENGINE:
            if (state.engine)
                state.engine->write(writer, section);
            break;
        case PART_SOUND:
            if (state.sound)
                state.sound->write(writer, section);
            break;
        case PART_VARIABLES:
            writer.write(KEY_VARIABLES, variables);
            break;
        case PART_BACKLOG:
            if (backlog)
                writer.write(KEY_BACKLOG, *backlog);
            break;
        }
    }
}

bool readSlotState(CSerializer& reader, CSlotState& state)
{
    CSlotReader io(reader);
    for (const auto& [part, section] : kFileOrder) {
        switch (part) {
        case PART_OWN:
            visitSection(io, state, section);
            break;
        case PART_ENGINE:
            if (state.engine)
                state.engine->read(reader, section);
            break;
        case PART_SOUND:
            if (state.sound)
                state.sound->read(reader, section);
            break;
        case PART_VARIABLES: {
            // A holder only: restoring copies its contents into the game's store.
            auto variables = std::make_shared<CVelnoraVariables>(ENCODING_UTF8);
            if (reader.read(KEY_VARIABLES, *variables))
                state.variables = std::move(variables);
            break;
        }
        case PART_BACKLOG: {
            auto backlog = std::make_shared<CBackLog>();
            if (reader.read(KEY_BACKLOG, *backlog))
                state.backlog = std::move(backlog);
            break;
        }
        }
    }
    // Taken after every section is read, so it covers all own keys the file lacked. applySlot uses
    // a non-empty list to call keepAbsentKeys.
    state.absentKeys = io.absent();
    // True when the own reader or any present record reports damage. Keys that are merely absent
    // do not count as damage.
    return io.damaged() || (state.engine && state.engine->damaged()) || (state.sound && state.sound->damaged());
}

void keepAbsentKeys(CSlotState& state, const CSlotState& reset)
{
    // The generic keepAbsentKeys receives visitAll as the walker, so it covers exactly the keys
    // visitSection lists.
    velnora::keepAbsentKeys(state, reset, state.absentKeys, [](auto& io, auto& s) { visitAll(io, s); });
}

} // namespace velnora
